// The host's sets and shading node types: object sets, shading groups, the lambert material and
// the file texture, and set membership through connections as the host keeps it.
//
// The materials' and textures' outputs are what a renderer samples; outside a render nothing
// computes them, so they read as their defaults. What the host's graph walks rely on is there:
// every input of a material or texture affects its outputs.

#include <mayahost/Shading.h>

#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPxNode.h>
#include <mayahost/Dag.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>

#include <algorithm>

namespace mhost {
namespace {

// Defines the set and shading node types and keeps set membership as connections. addToSet links a
// member's instObjGroups or message plug to an element of one of the set's two member arrays;
// setMembers, setsHolding and removeFromSet find those links again. setAttrs remembers the two
// arrays when objectSet is built, so the types must be defined before membership is used. Shading
// groups are stricter than plain sets: transforms are replaced by their shapes, and adding a node
// that another group holds is refused or moves it. A scene maker creates the default group that
// joinInitialShadingGroup looks up by name.
const char* const kInitialShadingGroup = "initialShadingGroup";

// One empty class serves all the types registered below; they differ in function type, parent and
// attributes.
class ShadingNode : public MPxNode {};

// Filled by objectSetAttributes and null until then. Shading groups inherit the arrays from
// objectSet, so the same two pointers identify member connections on both kinds of set.
struct SetAttributes {
  Attribute* dagSetMembers = nullptr;
  Attribute* dnSetMembers = nullptr;
} setAttrs;

void addShadingNodesAttribute(NodeClass& cls, const MObject& attribute) {
  cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(attribute)));
}

MObject memberArray(const char* longName, const char* shortName) {
  MFnMessageAttribute m;
  MObject a = m.create(longName, shortName);
  m.setArray(true);
  // The index of an element carries no meaning, which is why memberConnections orders members by
  // connection serial instead.
  m.setIndexMatters(false);
  return a;
}

MObject colour(const char* longName, const char* shortName, float value, bool output) {
  MFnNumericAttribute n;
  MObject a = n.createColor(longName, shortName);
  n.setDefault(value, value, value);
  if (output) {
    // An output accepts no incoming connection and is not saved with the scene.
    n.setWritable(false);
    n.setStorable(false);
  }
  return a;
}

MObject number(const char* longName, const char* shortName, float value, bool output) {
  MFnNumericAttribute n;
  MObject a = n.create(longName, shortName, MFnNumericData::kFloat, value);
  if (output) {
    n.setWritable(false);
    n.setStorable(false);
  }
  return a;
}

void objectSetAttributes(NodeClass& cls) {
  MObject dag = memberArray("dagSetMembers", "dsm");
  MObject dn = memberArray("dnSetMembers", "dnsm");
  addShadingNodesAttribute(cls, dag);
  addShadingNodesAttribute(cls, dn);
  setAttrs.dagSetMembers = attributeOf(dag);
  setAttrs.dnSetMembers = attributeOf(dn);
}

void shadingEngineAttributes(NodeClass& cls) {
  addShadingNodesAttribute(cls, colour("surfaceShader", "ss", 0.0f, false));
  addShadingNodesAttribute(cls, colour("volumeShader", "vs", 0.0f, false));
  addShadingNodesAttribute(cls, number("displacementShader", "ds", 0.0f, false));
}

// Every input affects every output.
void addMaterial(NodeClass& cls, const std::vector<MObject>& inputs, const std::vector<MObject>& outputs) {
  for (const MObject& a : inputs) addShadingNodesAttribute(cls, a);
  for (const MObject& a : outputs) addShadingNodesAttribute(cls, a);
  // Runs after both lists are added, so each pair joins attributes the class already has. For
  // lambert this makes 5 x 2 = 10 pairs, for file 5 x 3 = 15.
  for (const MObject& in : inputs)
    for (const MObject& out : outputs) cls.addAffects(attributeOf(in), attributeOf(out));
}

void lambertAttributes(NodeClass& cls) {
  addMaterial(cls,
              {colour("color", "c", 0.5f, false), colour("transparency", "it", 0.0f, false),
               colour("ambientColor", "ambc", 0.0f, false), colour("incandescence", "ic", 0.0f, false),
               number("diffuse", "dc", 0.8f, false)},
              {colour("outColor", "oc", 0.0f, true), colour("outTransparency", "ot", 0.0f, true)});
}

// Inputs a material type adds to an inherited one: each affects the inherited outputs.
void addInputs(NodeClass& cls, const std::vector<MObject>& inputs) {
  // Only outColor is linked to the added inputs; outTransparency gets no link from them. If the
  // class has no outColor, the inputs are still added, just without links.
  Attribute* outColor = cls.find("outColor");
  for (const MObject& a : inputs) {
    addShadingNodesAttribute(cls, a);
    if (outColor) cls.addAffects(attributeOf(a), outColor);
  }
}

void blinnAttributes(NodeClass& cls) {
  addInputs(cls, {colour("specularColor", "sc", 0.5f, false), number("eccentricity", "ec", 0.3f, false),
                  number("specularRollOff", "sro", 0.7f, false), number("reflectivity", "rfl", 0.5f, false),
                  colour("reflectedColor", "rc", 0.0f, false)});
}

void phongAttributes(NodeClass& cls) {
  addInputs(cls, {colour("specularColor", "sc", 0.5f, false), number("cosinePower", "cp", 20.0f, false),
                  number("reflectivity", "rfl", 0.5f, false), colour("reflectedColor", "rc", 0.0f, false)});
}

// The displacement is both what a texture feeds and what the shading group reads.
void displacementAttributes(NodeClass& cls) {
  addShadingNodesAttribute(cls, number("displacement", "d", 0.0f, false));
  addShadingNodesAttribute(cls, number("scale", "sc", 1.0f, false));
}

void fileAttributes(NodeClass& cls) {
  MFnTypedAttribute t;
  MObject name = t.create("fileTextureName", "ftn", MFnData::kString);
  addMaterial(cls,
              {name, colour("colorGain", "cg", 1.0f, false), colour("colorOffset", "co", 0.0f, false),
               number("alphaGain", "ag", 1.0f, false), colour("defaultColor", "dc", 0.5f, false)},
              {colour("outColor", "oc", 0.0f, true), number("outAlpha", "oa", 0.0f, true),
               colour("outTransparency", "ot", 0.0f, true)});
}

PlugRef element(Node* node, Attribute* array, int index) {
  PlugRef p{node, array, {}};
  // Each array level gets the same index. For an array of depth 1, index 3 gives the single index
  // 3.
  p.indices.resize(array->arrayDepth, index);
  return p;
}

Attribute* instanceGroups(const Node* node) {
  return node ? node->findAttribute("instObjGroups") : nullptr;
}

bool isSet(const Node* node) {
  return node && node->isAlive() && node->hasFn(MFn::kSet);
}

// The connections into the set's member arrays, oldest first.
std::vector<Connection*> memberConnections(Node* set) {
  std::vector<Connection*> members;
  for (Connection* c : set->incoming()) {
    // Both arrays are checked because one set can hold DAG nodes and other nodes side by side.
    if (c->destination.attr == setAttrs.dagSetMembers || c->destination.attr == setAttrs.dnSetMembers)
      members.push_back(c);
  }
  std::sort(members.begin(), members.end(), [](const Connection* a, const Connection* b) {
    return a->serial < b->serial;
  });
  return members;
}

// The first free element of a member array.
int nextFreeElement(Node* set, Attribute* array) {
  // The result is one past the highest connected index, and gaps are not filled again: with
  // elements 0, 1 and 4 connected it is 5, and with none connected it is 0.
  int next = 0;
  for (Connection* c : set->incoming()) {
    if (c->destination.attr == array && c->destination.indices.size() > 0)
      next = std::max(next, c->destination.indices[0] + 1);
  }
  return next;
}

// What a shading group takes for a node: a shape as it is, a transform's visible shapes (all of
// them when none is visible).
std::vector<Node*> renderableMembers(Node* node) {
  // Anything but a transform passes through unchanged, whether or not it is a shape.
  if (!node->hasFn(MFn::kTransform)) return {node};
  std::vector<Node*> shapes, visible;
  for (Node* child : node->children()) {
    if (!child->isAlive() || !child->hasFn(MFn::kShape)) continue;
    shapes.push_back(child);
    Attribute* io = child->findAttribute("intermediateObject");
    const Value* v = io ? Scene::current().valueOf(PlugRef{child, io, {}}) : nullptr;
    // A shape counts as visible when intermediateObject is missing, has no value or is zero.
    if (!v || numberValue(*v, io) == 0.0) visible.push_back(child);
  }
  // With one intermediate and one visible shape only the visible one is returned. A transform
  // without shapes gives an empty list, which addToSet reports as an error.
  return visible.empty() ? shapes : visible;
}

bool addOne(Node* set, Node* member, bool force, std::string* error) {
  const bool dag = member->cls()->isDag && instanceGroups(member);
  // Instance 0 is the one asked about because the connection made below also starts at element 0
  // of instObjGroups.
  const std::vector<Node*> holding = setsHolding(member, 0, false);
  // Adding a member twice succeeds without making a second connection.
  if (std::find(holding.begin(), holding.end(), set) != holding.end()) return true;
  // Exclusivity holds between shading groups only. A plain object set neither blocks the add nor
  // loses the member.
  if (isRenderableSet(set)) {
    for (Node* other : holding) {
      if (!isRenderableSet(other)) continue;
      if (!force) {
        if (error) *error = member->name() + " is already in the shading group " + other->name();
        return false;
      }
      // The loop runs over the list setsHolding returned, not over the live connections, so
      // removing links here does not disturb it.
      removeFromSet(other, member);
    }
  }
  // The source plug and the target array must be chosen together: instObjGroups[0] goes to
  // dagSetMembers, message goes to dnSetMembers. setsHolding recognizes a message link only by
  // that destination.
  PlugRef from = dag ? element(member, instanceGroups(member), 0)
                     : PlugRef{member, member->findAttribute("message"), {}};
  Attribute* array = dag ? setAttrs.dagSetMembers : setAttrs.dnSetMembers;
  std::string why;
  if (!Scene::current().connect(from, element(set, array, nextFreeElement(set, array)), &why)) {
    if (error) *error = "cannot add " + member->name() + " to " + set->name() + ": " + why;
    return false;
  }
  return true;
}

// Every new scene's default shading: the shading group "initialShadingGroup" (a renderable set)
// shaded by the material "lambert1". Default nodes: files hold only what differs.
void makeInitialShading() {
  Scene& scene = Scene::current();
  // The name must stay the one joinInitialShadingGroup searches for, or new nodes would find no
  // group to join.
  NodePtr group = scene.createNode(Registry::instance().findClass("shadingEngine"), kInitialShadingGroup);
  NodePtr material = scene.createNode(Registry::instance().findClass("lambert"), "lambert1");
  if (!group || !material) return;
  group->isDefaultNode = true;
  material->isDefaultNode = true;
  scene.connect(PlugRef{material.get(), material->findAttribute("outColor"), {}},
                PlugRef{group.get(), group->findAttribute("surfaceShader"), {}});
}

const bool registeredShadingNodes = [] {
  registerBuiltinModule(30, [] {
    // Parents come before the types that name them: objectSet before shadingEngine, and lambert
    // before blinn and phong.
    defineBuiltinType(
        "objectSet", MFn::kSet, "node", [] { return static_cast<MPxNode*>(new ShadingNode); },
        objectSetAttributes);
    defineBuiltinType(
        "shadingEngine", MFn::kShadingEngine, "objectSet", [] { return static_cast<MPxNode*>(new ShadingNode); },
        shadingEngineAttributes);
    defineBuiltinType(
        "lambert", MFn::kLambert, "node", [] { return static_cast<MPxNode*>(new ShadingNode); },
        lambertAttributes);
    defineBuiltinType(
        "blinn", MFn::kBlinn, "lambert", [] { return static_cast<MPxNode*>(new ShadingNode); }, blinnAttributes);
    defineBuiltinType(
        "phong", MFn::kPhong, "lambert", [] { return static_cast<MPxNode*>(new ShadingNode); }, phongAttributes);
    defineBuiltinType(
        "displacementShader", MFn::kDisplacementShader, "node",
        [] { return static_cast<MPxNode*>(new ShadingNode); }, displacementAttributes);
    defineBuiltinType(
        "file", MFn::kFileTexture, "node", [] { return static_cast<MPxNode*>(new ShadingNode); }, fileAttributes);
    // Queued after the definitions because the maker looks up shadingEngine and lambert in the
    // registry.
    Scene::current().defaultNodeMakers.push_back(makeInitialShading);
  });
  return true;
}();

}  // namespace

bool isRenderableSet(const Node* set) {
  return set && set->isAlive() && set->hasFn(MFn::kShadingEngine);
}

// Walks the member's outgoing connections and returns each set once, oldest connection first. The
// instance narrows only the links through instObjGroups; a link through message counts whatever
// instance is asked for. A null or dead member gives an empty list.
std::vector<Node*> setsHolding(Node* member, int instance, bool renderableOnly) {
  std::vector<std::pair<unsigned long long, Node*>> found;
  if (!member || !member->isAlive()) return {};
  Attribute* groups = instanceGroups(member);
  Attribute* message = member->findAttribute("message");
  for (Connection* c : member->outgoing()) {
    const PlugRef& s = c->source;
    const bool viaGroups = s.attr == groups && s.indices.size() > 0 && s.indices[0] == instance;
    // A message plug can feed many kinds of nodes, so it means membership only when it ends in
    // dnSetMembers.
    const bool viaMessage = s.attr == message && c->destination.attr == setAttrs.dnSetMembers;
    if (!viaGroups && !viaMessage) continue;
    Node* set = c->destination.node;
    if (!isSet(set) || (renderableOnly && !isRenderableSet(set))) continue;
    if (std::none_of(found.begin(), found.end(), [set](const auto& f) { return f.second == set; }))
      found.emplace_back(c->serial, set);
  }
  // Pairs compare by serial first, which gives the order of connection.
  std::sort(found.begin(), found.end());
  std::vector<Node*> sets;
  for (const auto& f : found) sets.push_back(f.second);
  return sets;
}

std::vector<Node*> setMembers(Node* set) {
  std::vector<Node*> members;
  if (!isSet(set)) return members;
  for (Connection* c : memberConnections(set)) {
    Node* m = c->source.node;
    // A node linked through more than one element is listed once, at the place of its oldest link.
    if (m->isAlive() && std::find(members.begin(), members.end(), m) == members.end()) members.push_back(m);
  }
  return members;
}

bool addToSet(Node* set, Node* member, bool force, std::string* error) {
  if (!isSet(set) || !member || !member->isAlive()) {
    if (error) *error = "not a set and a node";
    return false;
  }
  // A shading group takes the shapes below a transform, while a plain set takes the transform
  // itself.
  const std::vector<Node*> members = isRenderableSet(set) ? renderableMembers(member) : std::vector<Node*>{member};
  if (members.empty()) {
    if (error) *error = member->name() + " has no shape to shade";
    return false;
  }
  for (Node* m : members) {
    // Stops at the first refused shape; shapes added earlier in this loop stay in the set.
    if (!addOne(set, m, force, error)) return false;
  }
  return true;
}

bool removeFromSet(Node* set, Node* member) {
  if (!isSet(set) || !member) return false;
  // Resolves the member the same way as addToSet, so a transform can be used to take out the
  // shapes it brought in.
  const std::vector<Node*> members = isRenderableSet(set) ? renderableMembers(member) : std::vector<Node*>{member};
  // The plugs are copied first because disconnecting changes the very connections being walked.
  std::vector<std::pair<PlugRef, PlugRef>> links;
  for (Connection* c : memberConnections(set)) {
    if (std::find(members.begin(), members.end(), c->source.node) != members.end())
      links.emplace_back(c->source, c->destination);
  }
  for (const auto& link : links) Scene::current().disconnect(link.first, link.second);
  // False also when the node was not a member, so the result tells whether anything changed.
  return !links.empty();
}

void joinInitialShadingGroup(Node* node) {
  Node* group = Scene::current().findNode(kInitialShadingGroup);
  // Without force, a node already in another shading group stays there. The null error pointer
  // drops the reason for a refusal, and a missing group makes the call do nothing.
  if (isRenderableSet(group) && node && node->isAlive()) addToSet(group, node, false, nullptr);
}

}  // namespace mhost
