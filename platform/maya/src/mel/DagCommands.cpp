// The host's commands on the DAG and the selection: parent, group, duplicate, delete, select, ls,
// listRelatives.

#include "HostCommandSupport.h"

#include <maya/MFnTransform.h>
#include <maya/MSelectionList.h>
#include <maya/MTransformationMatrix.h>
#include <mayahost/Access.h>
#include <mayahost/Component.h>
#include <mayahost/Dag.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/Scene.h>
#include <mayahost/Selection.h>
#include <mayahost/Strings.h>

#include <algorithm>

namespace mhost {

// Walks from the class itself up through its bases, so a class counts as derived from its own
// name. A null class gives false.
bool derivesFrom(const NodeClass* cls, const std::string& type) {
  for (const NodeClass* c = cls; c; c = c->base) {
    if (c->name == type) return true;
  }
  return false;
}

// Nodes outside the DAG have no path, so they show their plain name even when full names are asked
// for.
std::string shownName(Node* n, bool full) {
  return full && isDagNode(n) ? fullPathName(n) : n->name();
}

namespace {

std::vector<std::string> strings(const MStringArray& a) {
  std::vector<std::string> out;
  for (unsigned k = 0; k < a.length(); ++k) out.push_back(mhost::str(a[k]));
  return out;
}

std::vector<std::string> selectedNames() {
  MStringArray names;
  activeSelection().getSelectionStrings(names);
  return strings(names);
}

// The named objects, or the selection when none are named.
std::vector<std::string> objectsOrSelection(const MArgDatabase& db) {
  MStringArray objects;
  db.getObjects(objects);
  return objects.length() ? strings(objects) : selectedNames();
}

// Square brackets are not wildcards here, so a component string such as "cube.vtx[3]" is not taken
// for a pattern.
bool hasWildcard(const std::string& s) {
  return s.find_first_of("*?") != std::string::npos;
}

// Nodes named by names or patterns, each once, patterns in creation order.
std::vector<Node*> nodesMatching(const std::vector<std::string>& names, bool mustMatch) {
  std::vector<Node*> out;
  // The linear search keeps first-seen order while dropping repeats, so a node matched by both a
  // name and a pattern stays at its first position.
  auto add = [&out](Node* n) {
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  };
  for (const std::string& name : names) {
    if (!hasWildcard(name)) {
      Node* n = findNodeNamed(name);
      // With mustMatch false an unknown name is skipped silently; ls relies on this, while delete
      // and select ask for the error.
      if (!n && mustMatch) throw CommandError("No object matches name: " + name);
      if (n) add(n);
      continue;
    }
    bool any = false;
    for (const NodePtr& n : Scene::current().nodes()) {
      // The world node cannot be reached through a pattern, so "*" never hands it to delete or
      // select.
      if (isWorld(n.get())) continue;
      // A pattern containing '|' is compared with the whole path, any other with the bare name:
      // "cube*" matches a node named cube1 wherever it sits in the hierarchy.
      bool path = name.find('|') != std::string::npos;
      if (globMatch(name.c_str(), (path ? fullPathName(n.get()) : n->name()).c_str())) {
        add(n.get());
        // Set even when add() drops a repeat, so a pattern whose nodes were all listed already is
        // still not an error.
        any = true;
      }
    }
    if (!any && mustMatch) throw CommandError("No object matches name: " + name);
  }
  return out;
}

// Replaces the whole active selection. Each node must be owned by a shared pointer, because
// shared_from_this() is used to make its handle.
void selectNodes(const std::vector<Node*>& nodes) {
  MSelectionList list;
  for (Node* n : nodes) list.add(mhost::objectHandle(n->shared_from_this()));
  setActiveSelection(list);
}

// Moves a node under a new parent; unless `relative`, its world placement stays where it was.
void placeUnder(Node* child, Node* parent, bool relative) {
  // Must be read before reparent(), since the world matrix depends on the parent the node has at
  // that moment.
  MMatrix world = worldMatrixOf(child);
  if (!reparent(child, parent)) {
    throw CommandError("Cannot parent " + child->name() + " under " +
                       (parent ? parent->name() : "the world") + ".");
  }
  // Shapes stop here as well: the code below works through MFnTransform, which applies to
  // transforms.
  if (relative || isShapeClass(child->cls())) return;
  // A null parent or the world node contributes an identity matrix, so the new local matrix is
  // then the old world matrix.
  MMatrix parentWorld = parent && !isWorld(parent) ? worldMatrixOf(parent) : MMatrix();
  MFnTransform fn(mhost::objectHandle(child->shared_from_this()));
  // With row vectors world = local * parentWorld, hence local = world * inverse(parentWorld). A
  // child at world x = 5 put under an unrotated, unscaled parent at x = 2 gets local x = 3.
  fn.set(MTransformationMatrix(world * parentWorld.inverse()));
}

// ---- parent ----
MSyntax parentSyntax() {
  MSyntax s;
  s.addFlag("-w", "-world");
  s.addFlag("-r", "-relative");
  s.addFlag("-a", "-absolute");
  s.addFlag("-s", "-shape");
  s.addFlag("-add", "-addObject");
  s.setObjectType(MSyntax::kStringObjects);
  s.useSelectionAsDefault(true);
  return s;
}

void parentCommand(const MArgDatabase& db, ScriptResult* out) {
  if (db.isFlagSet("-add")) throw CommandError("parent: Instancing (-add) is not available in this host.");
  std::vector<std::string> names = objectsOrSelection(db);
  Node* parent = nullptr;
  if (!db.isFlagSet("-w")) {
    if (names.size() < 2) throw CommandError("parent: Not enough objects or values.");
    // The last name is the new parent and the ones before it are the children: "parent a b c"
    // moves a and b under c. With -w there is no such name, parent stays null and every name is a
    // child.
    parent = requireNode(names.back());
    names.pop_back();
  }
  out->kind = ScriptResult::StringArray;
  for (const std::string& name : names) {
    Node* child = requireNode(name);
    if (!isDagNode(child) || isWorld(child)) throw CommandError("parent: " + name + " is not a DAG object.");
    Node* current = dagParent(child);
    // A null parent means the world, which has to match a current parent that is the world node
    // too. A child already in place is only warned about and is left out of the result.
    if (current == parent || (!parent && isWorld(current))) {
      logMessage(MessageKind::Warning, child->name() + " is already a child of " +
                                           (parent ? parent->name() : std::string("the world")) + ".");
      continue;
    }
    placeUnder(child, parent, db.isFlagSet("-r"));
    out->strings.push_back(child->name());
  }
}

// ---- group ----
MSyntax groupSyntax() {
  MSyntax s;
  s.addFlag("-em", "-empty");
  s.addFlag("-n", "-name", MSyntax::kString);
  s.addFlag("-p", "-parent", MSyntax::kString);
  s.addFlag("-w", "-world");
  s.addFlag("-r", "-relative");
  s.addFlag("-a", "-absolute");
  s.setObjectType(MSyntax::kStringObjects);
  return s;
}

void groupCommand(const MArgDatabase& db, ScriptResult* out) {
  MString name, parentName;
  if (db.isFlagSet("-n")) db.getFlagArgument("-n", 0, name);
  Node* parent = nullptr;
  if (db.isFlagSet("-p")) {
    db.getFlagArgument("-p", 0, parentName);
    parent = requireNode(mhost::str(parentName));
  }
  std::vector<Node*> members;
  // With -em neither the arguments nor the selection are looked at, so an empty group can be made
  // while objects are selected.
  if (!db.isFlagSet("-em")) {
    // Members are resolved before the group exists, so a wrong name throws without leaving an
    // empty group behind.
    for (const std::string& n : objectsOrSelection(db)) members.push_back(requireNode(n));
    if (members.empty()) throw CommandError("group: Not enough objects or values.");
  }
  MStatus s;
  NodePtr group = createDagNode(Registry::instance().findClass("transform"),
                                name.length() ? mhost::str(name) : std::string("group1"), parent, &s);
  if (!group) throw CommandError("group: Cannot create the group.");
  // Unless -r is given, each member keeps its world placement while its local matrix is recomputed
  // against the group.
  for (Node* m : members) placeUnder(m, group.get(), db.isFlagSet("-r"));
  selectNodes({group.get()});
  out->setString(group->name());
}

// ---- duplicate ----
MSyntax duplicateSyntax() {
  MSyntax s;
  s.addFlag("-n", "-name", MSyntax::kString);
  s.addFlag("-rr", "-returnRootsOnly");
  s.addFlag("-po", "-parentOnly");
  s.setObjectType(MSyntax::kStringObjects);
  return s;
}

// A dynamic attribute's definition for another node (children cloned with it).
AttributePtr cloneAttribute(const Attribute& a, Attribute* parent) {
  // The copy starts as a member-by-member duplicate, then drops what ties it to the original:
  // parent, owners, index and path.
  auto c = std::make_shared<Attribute>(a);
  c->parent = parent;
  c->ownerClass = nullptr;
  c->dynamicOwner = nullptr;
  c->index = -1;
  c->path.clear();
  // The duplicated list still points at the source's children. It has to be emptied before the
  // clones are added, or the new attribute would share them with the old one.
  c->children.clear();
  for (const AttributePtr& child : a.children) c->children.push_back(cloneAttribute(*child, c.get()));
  return c;
}

// Copies a stored top-level plug (its elements and children with it).
void copyStore(Node* from, const Attribute* fromAttr, Node* to, const Attribute* toAttr) {
  Indices none;
  // One index of -1 per array level addresses the attribute as a whole instead of a particular
  // element.
  none.resize(fromAttr->arrayDepth, -1);
  PlugStore* source = from->store(fromAttr, none, false);
  // A plug the source never stored reads its default: so does the copy's.
  PlugStore* target = to->store(toAttr, none, source != nullptr);
  // The target may exist although the source stored nothing; it is then reset to an empty store so
  // that it falls back to the default as well.
  if (target) {
    *target = source ? source->deepCopy() : PlugStore();
    target->markDirtyTree();
  }
  to->dropComponents();
}

// Copies the node's dynamic attributes and the values it stores (not its connections) into a
// new node of its type.
Node* copyNode(Node* source, Node* parent, const std::string& name, bool withChildren) {
  // Works in three steps: create the node, copy class attributes and then dynamic ones, and
  // finally recurse into the children. The recursion passes the new node as parent, so the copied
  // hierarchy has the same shape as the source.
  NodeClass* cls = source->cls();
  MStatus s;
  NodePtr copy =
      isDagNode(source) ? createDagNode(cls, name, parent, &s) : Scene::current().createNode(cls, name, &s);
  if (!copy) throw CommandError("duplicate: Cannot copy " + source->name() + ".");
  for (const AttributePtr& a : cls->attributes) {
    // Just top-level attributes are visited, because copyStore brings their elements and children
    // along. World-space attributes are left out: their values depend on where the copy sits.
    if (a->path.size() == 1 && a->storable && !a->worldSpace) copyStore(source, a.get(), copy.get(), a.get());
  }
  std::vector<AttributePtr> dynamic = source->dynamicAttributes();
  for (const AttributePtr& a : dynamic) {
    // Children were already cloned with their parent by cloneAttribute, so adding them here would
    // define them twice.
    if (a->parent) continue;
    AttributePtr clone = cloneAttribute(*a, nullptr);
    // If the node does not accept the attribute, there is nothing to copy values into and the
    // attribute is passed over.
    if (!copy->addDynamicAttribute(clone)) continue;
    copyStore(source, a.get(), copy.get(), clone.get());
  }
  if (withChildren) {
    std::vector<Node*> children = source->children();
    for (Node* child : children) copyNode(child, copy.get(), child->name(), true);
  }
  return copy.get();
}

void duplicateCommand(const MArgDatabase& db, ScriptResult* out) {
  // The callbacks run before the command reads the selection, so they can change what is copied.
  notifyBeforeDuplicate();
  std::vector<Node*> roots;
  // All the roots are resolved before the first copy is made, so new nodes cannot affect which
  // objects the names refer to.
  for (const std::string& n : objectsOrSelection(db)) roots.push_back(requireNode(n));
  if (roots.empty()) throw CommandError("duplicate: Not enough objects or values.");
  MString name;
  if (db.isFlagSet("-n")) db.getFlagArgument("-n", 0, name);
  std::vector<Node*> made;
  for (size_t k = 0; k < roots.size(); ++k) {
    Node* root = roots[k];
    if (isWorld(root) || root->isDefaultNode)
      throw CommandError("duplicate: Cannot duplicate " + root->name() + ".");
    Node* parent = isDagNode(root) ? dagParent(root) : nullptr;
    // The -n name goes to the first root alone; later ones ask for their source's name. "duplicate
    // -n foo a b" requests foo for the copy of a and b for the copy of b.
    std::string wanted = k == 0 && name.length() ? mhost::str(name) : root->name();
    made.push_back(copyNode(root, parent, wanted, !db.isFlagSet("-po")));
  }
  selectNodes(made);
  out->kind = ScriptResult::StringArray;
  // Names are read back from the nodes rather than taken from the request, so the result shows
  // what each copy is really called.
  for (Node* n : made) out->strings.push_back(n->name());
}

// ---- delete ----
MSyntax deleteSyntax() {
  MSyntax s;
  s.addFlag("-ch", "-constructionHistory");
  s.setObjectType(MSyntax::kStringObjects);
  return s;
}

void deleteCommand(const MArgDatabase& db, ScriptResult*) {
  std::vector<Node*> doomed = nodesMatching(objectsOrSelection(db), true);
  if (doomed.empty()) throw CommandError("delete: Not enough objects or values.");
  // The full list is checked before anything is deleted, so one protected node makes the command
  // fail with the scene unchanged.
  for (Node* n : doomed) {
    if (n->isDefaultNode || isWorld(n))
      throw CommandError("delete: Cannot delete the default node " + n->name() + ".");
  }
  // Holding shared pointers keeps each node object valid through the loop, even if deleting an
  // earlier one takes it out of the scene. The isAlive() test then skips such nodes.
  std::vector<NodePtr> keep;
  for (Node* n : doomed) keep.push_back(Scene::current().shared(n));
  for (const NodePtr& n : keep) {
    if (n->isAlive()) Scene::current().deleteNode(n.get());
  }
}

// ---- select ----
MSyntax selectSyntax() {
  MSyntax s;
  s.addFlag("-r", "-replace");
  s.addFlag("-add", "-add");
  s.addFlag("-af", "-addFirst");
  s.addFlag("-d", "-deselect");
  s.addFlag("-tgl", "-toggle");
  s.addFlag("-cl", "-clear");
  s.addFlag("-ne", "-noExpand");
  s.addFlag("-all", "-all");
  s.setObjectType(MSyntax::kStringObjects);
  return s;
}

void selectCommand(const MArgDatabase& db, ScriptResult*) {
  MStringArray objects;
  db.getObjects(objects);
  // Clearing comes first and returns, so it wins over any names or other flags given with it.
  if (db.isFlagSet("-cl")) {
    setActiveSelection(MSelectionList());
    return;
  }
  if (db.isFlagSet("-ne")) {
    // Names the node that the following relative setAttr and addAttr statements change.
    if (objects.length() != 1) throw CommandError("select: -ne takes one node.");
    // Only the current node for MEL changes here; the active selection is left as it was.
    setMelCurrentNode(requireNode(mhost::str(objects[0]))->name());
    return;
  }
  // In the order named: components ("cube.vtx[3]") with their shape's path, other names as nodes.
  MSelectionList given;
  if (db.isFlagSet("-all")) {
    // Takes the direct children of the world and not their descendants, leaving out default nodes
    // such as built-in ones flagged that way.
    for (Node* child : worldNode()->children()) {
      if (!child->isDefaultNode) given.add(mhost::objectHandle(child->shared_from_this()), true);
    }
  } else {
    for (const std::string& text : strings(objects)) {
      MDagPath path;
      MObject component;
      MStatus st;
      // A false return means the text is not a component string and is looked up as a node name or
      // pattern. True with a failed status means it is one but could not be resolved, which is an
      // error.
      if (!parseComponentString(text, &path, &component, &st)) {
        for (Node* n : nodesMatching({text}, true))
          given.add(mhost::objectHandle(n->shared_from_this()), true);
      } else if (!st) {
        throw CommandError("No object matches name: " + text);
      } else {
        given.add(path, component, true);
      }
    }
  }
  MSelectionList list = activeSelection();
  // With a and b active and b and c given, -add yields a, b, c, -d yields a, and -tgl yields a, c.
  // Without a mode flag the given list replaces the selection. The first mode tested here wins if
  // several are set.
  if (db.isFlagSet("-add") || db.isFlagSet("-af")) {
    list.merge(given, MSelectionList::kMergeNormal);
  } else if (db.isFlagSet("-d")) {
    list.merge(given, MSelectionList::kRemoveFromList);
  } else if (db.isFlagSet("-tgl")) {
    list.merge(given, MSelectionList::kXORWithList);
  } else {
    list = given;
  }
  setActiveSelection(list);
}

// ---- ls ----
MSyntax lsSyntax() {
  MSyntax s;
  s.addFlag("-typ", "-type", MSyntax::kString);
  // Multi-use lets a flag be repeated with one type each time, as in "-typ mesh -typ camera";
  // typeFilters then collects one string per use.
  s.makeFlagMultiUse("-typ");
  s.addFlag("-et", "-exactType", MSyntax::kString);
  s.makeFlagMultiUse("-et");
  s.addFlag("-sl", "-selection");
  s.addFlag("-fl", "-flatten");
  s.addFlag("-o", "-objectsOnly");
  s.addFlag("-l", "-long");
  s.addFlag("-dag", "-dag");
  s.addFlag("-tr", "-transforms");
  s.addFlag("-s", "-shapes");
  s.addFlag("-st", "-showType");
  s.setObjectType(MSyntax::kStringObjects);
  return s;
}

std::vector<std::string> typeFilters(const MArgDatabase& db, const char* flag) {
  std::vector<std::string> types;
  for (unsigned k = 0; k < db.numberOfFlagUses(flag); ++k) {
    MArgList args;
    db.getFlagArgumentList(flag, k, args);
    types.push_back(mhost::str(args.asString(0)));
  }
  return types;
}

// One matching type is enough, and base classes count. An empty filter list lets every node
// through.
bool passes(Node* n, const std::vector<std::string>& types) {
  if (types.empty()) return true;
  for (const std::string& t : types) {
    if (derivesFrom(n->cls(), t)) return true;
  }
  return false;
}

// What ls lists: a node, or components of a shape (`component` not null).
struct LsItem {
  Node* node = nullptr;
  MDagPath shape;
  MObject component;
};

// The items of the active selection, components included, in selection order.
std::vector<LsItem> selectedItems() {
  std::vector<LsItem> items;
  MSelectionList active = activeSelection();
  for (unsigned i = 0; i < active.length(); ++i) {
    LsItem item;
    MObject object;
    // Entries that yield no dependency node are skipped, so the items can be fewer than the
    // selection entries.
    if (!active.getDependNode(i, object)) continue;
    item.node = nodeOf(object);
    MDagPath path;
    MObject component;
    // Non-DAG nodes and plain node selections leave component null, and lsCommand uses that to
    // tell nodes from components.
    if (active.getDagPath(i, path, component) && !component.isNull()) {
      item.shape = path;
      item.component = component;
    }
    if (item.node) items.push_back(item);
  }
  return items;
}

// The items the arguments name: nodes by name, path or pattern, and component strings.
std::vector<LsItem> namedItems(const std::vector<std::string>& names) {
  std::vector<LsItem> items;
  for (const std::string& name : names) {
    LsItem item;
    MStatus status;
    if (parseComponentString(name, &item.shape, &item.component, &status)) {
      item.node = mhost::lastNodeOf(item.shape);
      // A component string that cannot be resolved is dropped without an error, and the continue
      // below keeps it from being retried as a node name.
      if (status && item.node) items.push_back(item);
      continue;
    }
    // Each name is matched on its own, so repeats are removed within one pattern but not across
    // arguments: "ls a a*" can list a twice unless -o is set.
    for (Node* n : nodesMatching({name}, false)) {
      LsItem node;
      node.node = n;
      items.push_back(node);
    }
  }
  return items;
}

// A component item's type as ls -showType names it.
const char* componentTypeName(const MObject& component) {
  switch (component.apiType()) {
    case MFn::kCurveCVComponent:
      return "double3";
    case MFn::kMeshVertComponent:
      return "float3";
    default:
      return "long2";
  }
}

void lsCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  std::vector<LsItem> items;
  if (db.isFlagSet("-sl")) {
    // The selection, narrowed to what the arguments name (a shape's components go with the shape
    // or the transform over it).
    items = selectedItems();
    if (objects.length()) {
      std::vector<Node*> named = nodesMatching(strings(objects), false);
      auto isNamed = [&named](Node* n) { return std::find(named.begin(), named.end(), n) != named.end(); };
      items.erase(std::remove_if(items.begin(), items.end(),
                                 [&](const LsItem& item) {
                                   // Order matters: a directly named node stays in either form.
                                   // Otherwise only components survive, and only if the parent of
                                   // their shape is named.
                                   if (isNamed(item.node)) return false;
                                   return item.component.isNull() || !isNamed(dagParent(item.node));
                                 }),
                  items.end());
    }
  } else if (objects.length()) {
    items = namedItems(strings(objects));
  } else {
    for (const NodePtr& n : Scene::current().nodes()) {
      if (isWorld(n.get())) continue;
      LsItem item;
      item.node = n.get();
      items.push_back(item);
    }
  }
  const std::vector<std::string> types = typeFilters(db, "-typ");
  const std::vector<std::string> exactTypes = typeFilters(db, "-et");
  const bool longNames = db.isFlagSet("-l"), showType = db.isFlagSet("-st");
  const bool nodeFilters = !types.empty() || !exactTypes.empty() || db.isFlagSet("-dag") ||
                           db.isFlagSet("-tr") || db.isFlagSet("-s");
  out->kind = ScriptResult::StringArray;
  std::vector<Node*> listedObjects;  // -objectsOnly lists each node once
  auto listNode = [&](Node* n) {
    if (db.isFlagSet("-o")) {
      if (std::find(listedObjects.begin(), listedObjects.end(), n) != listedObjects.end()) return;
      listedObjects.push_back(n);
    }
    out->strings.push_back(shownName(n, longNames));
    // Types are interleaved with names in the flat result, so with -showType the entries come in
    // pairs of name and type.
    if (showType) out->strings.push_back(n->cls()->name);
  };
  for (const LsItem& item : items) {
    Node* n = item.node;
    if (!item.component.isNull()) {
      // Components are not nodes: a node filter leaves them out, -objectsOnly lists their shape.
      if (nodeFilters) continue;
      if (db.isFlagSet("-o")) {
        listNode(n);
        continue;
      }
      for (const std::string& text : componentStrings(item.shape, item.component, db.isFlagSet("-fl"), longNames)) {
        out->strings.push_back(text);
        if (showType) out->strings.push_back(componentTypeName(item.component));
      }
      continue;
    }
    // The different filters must all pass, while repeated uses of one flag are alternatives.
    // "-typ" accepts derived classes and "-et" compares just the node's own class name.
    if (!passes(n, types)) continue;
    if (!exactTypes.empty() &&
        std::find(exactTypes.begin(), exactTypes.end(), n->cls()->name) == exactTypes.end())
      continue;
    if (db.isFlagSet("-dag") && !isDagNode(n)) continue;
    if (db.isFlagSet("-tr") && !derivesFrom(n->cls(), "transform")) continue;
    if (db.isFlagSet("-s") && !isShapeClass(n->cls())) continue;
    listNode(n);
  }
}

// ---- listRelatives ----
MSyntax listRelativesSyntax() {
  MSyntax s;
  s.addFlag("-c", "-children");
  s.addFlag("-p", "-parent");
  s.addFlag("-ad", "-allDescendents");
  s.addFlag("-s", "-shapes");
  s.addFlag("-typ", "-type", MSyntax::kString);
  s.makeFlagMultiUse("-typ");
  s.addFlag("-f", "-fullPath");
  s.addFlag("-pa", "-path");
  s.addFlag("-ni", "-noIntermediate");
  s.setObjectType(MSyntax::kStringObjects);
  return s;
}

// Appends in depth-first order with every node ahead of its own descendants; n itself is not
// included.
void descendants(Node* n, std::vector<Node*>* out) {
  for (Node* c : n->children()) {
    out->push_back(c);
    descendants(c, out);
  }
}

void listRelativesCommand(const MArgDatabase& db, ScriptResult* out) {
  std::vector<std::string> types = typeFilters(db, "-typ");
  out->kind = ScriptResult::StringArray;
  std::vector<Node*> found;
  for (const std::string& name : objectsOrSelection(db)) {
    Node* n = requireNode(name);
    std::vector<Node*> relatives;
    // The direction is settled by the first flag that matches: -p, then -ad, and direct children
    // when neither is set.
    if (db.isFlagSet("-p")) {
      Node* p = dagParent(n);
      // A top-level node has the world as parent, which is not reported, so its result is empty.
      if (p && !isWorld(p)) relatives.push_back(p);
    } else if (db.isFlagSet("-ad")) {
      descendants(n, &relatives);
    } else {
      relatives = n->children();
    }
    for (Node* r : relatives) {
      // Filtering happens after the descendants are gathered, so -ad with -s still finds shapes
      // below transforms that the filter itself removes.
      if (db.isFlagSet("-s") && !isShapeClass(r->cls())) continue;
      if (!passes(r, types)) continue;
      // Repeats are dropped across all the arguments: asking for the parent of two siblings
      // returns it once.
      if (std::find(found.begin(), found.end(), r) == found.end()) found.push_back(r);
    }
  }
  bool full = db.isFlagSet("-f") || db.isFlagSet("-pa");
  for (Node* r : found) out->strings.push_back(shownName(r, full));
}

// The lambda runs while static objects are initialized, and the bool exists to trigger it.
// addHostCommand therefore must not depend on namespace-scope objects of other source files that
// may not be constructed yet. A new command needs its syntax and command functions paired here.
const bool registeredDagCommands = [] {
  addHostCommand("parent", parentSyntax, parentCommand);
  addHostCommand("group", groupSyntax, groupCommand);
  addHostCommand("duplicate", duplicateSyntax, duplicateCommand);
  addHostCommand("delete", deleteSyntax, deleteCommand);
  addHostCommand("select", selectSyntax, selectCommand);
  addHostCommand("ls", lsSyntax, lsCommand);
  addHostCommand("listRelatives", listRelativesSyntax, listRelativesCommand);
  return true;
}();

}  // namespace
}  // namespace mhost
