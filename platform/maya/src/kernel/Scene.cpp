/*
 * Creates, names, connects and deletes nodes, and keeps their values current on demand. A write
 * stores its value and pushes dirty flags to whatever depends on it; a read pulls, following a
 * feeding connection or running a compute where something is dirty, and leaves the result in the
 * stores. The spread of dirtiness stops at a plug that is already dirty, so a store may be marked
 * clean only when its value is current. Computes and callbacks can run plug-in code that alters
 * the graph, which is why liveness and stores are looked up again after them.
 */
#include <mayahost/Scene.h>
#include <mayahost/Namespaces.h>

#include <maya/MDataBlock.h>
#include <maya/MFnNumericData.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <maya/MPxTransform.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MTime.h>
#include <mayahost/Access.h>
#include <mayahost/Log.h>
#include <mayahost/Messages.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace mhost {

namespace {

// Wraps like the platform's int conversion: truncate to 32 bits, then keep the low bits.
int32_t toInt32(double v) {
  if (!std::isfinite(v)) return 0;
  double t = std::trunc(v);
  // Casting a double outside the 64-bit range is undefined; 9.2e18 lies just below 2 to the 63rd,
  // about 9.223e18.
  if (t >= 9.2e18 || t <= -9.2e18) return 0;
  // The unsigned steps drop the high bits: 4294967301 becomes 5, and 3000000000 becomes
  // -1294967296.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(t))));
}

// A compute that reads its own output must not recurse forever: the inner read keeps the value.
// The computes running on a thread are chained through frames on its stack.
struct ComputeFrame {
  const Node* node;
  const Attribute* attr;
  const ComputeFrame* outer;
};
// The host library is loaded with the program, never opened later, so its thread-locals can sit
// in the static block (no look-up call per access).
thread_local const ComputeFrame* innermostCompute __attribute__((tls_model("initial-exec"))) = nullptr;

// Pushes a frame for the time of one compute and pops it on return or exception. It cannot be
// copied because innermostCompute points at the frame inside this very object.
struct ComputeScope {
  ComputeFrame frame;
  ComputeScope(const Node* node, const Attribute* attr) : frame{node, attr, innermostCompute} {
    innermostCompute = &frame;
  }
  ~ComputeScope() { innermostCompute = frame.outer; }
  ComputeScope(const ComputeScope&) = delete;
  ComputeScope& operator=(const ComputeScope&) = delete;
};

bool isArrayPlug(const PlugRef& p) {
  // An array attribute's own index is the last of its arrayDepth levels. At depth 2, indices 3
  // alone or 3 and -1 mean the array; 3 and 0 mean an element.
  if (!p.attr->array) return false;
  int level = p.attr->arrayDepth - 1;
  return level >= p.indices.size() || p.indices[level] < 0;
}

// The plug one step out: an element's array plug, or a child's compound.
bool parentPlug(const PlugRef& p, PlugRef* out) {
  // Repeated steps from a[2].b[5], where both are arrays, give the array b in a[2], then a[2],
  // then the array a, and then false.
  if (p.attr->array && !isArrayPlug(p)) {
    *out = p;
    out->indices[p.attr->arrayDepth - 1] = -1;
    return true;
  }
  if (!p.attr->parent) return false;
  *out = p;
  out->attr = p.attr->parent;
  out->indices.resize(std::min(p.indices.size(), out->attr->arrayDepth));
  return true;
}

// Indices for `target` that keep the elements shared with `from` (a common array ancestor).
Indices matchIndices(const PlugRef& from, const Attribute* target) {
  // From a[4].in to the target a.out the result is index 4, as both share the array a. An array
  // that the source does not pass through gets -1, meaning no particular element.
  Indices out;
  int level = 0;
  for (const Attribute* a : target->path) {
    if (!a->array) continue;
    int value = -1;
    int fromLevel = 0;
    for (const Attribute* b : from.attr->path) {
      if (!b->array) continue;
      if (b == a) {
        if (fromLevel < from.indices.size()) value = from.indices[fromLevel];
        break;
      }
      ++fromLevel;
    }
    out.push(value);
    ++level;
  }
  return out;
}

Value defaultOf(const Attribute* attr) { return attr ? attr->defaultValue : Value(); }

bool isTimeAttribute(const Attribute* attr) { return attr->kind == AttrKind::Unit && attr->unitType == 3; }

Value convertFor(const Value& v, const Attribute* attr) {
  if (!attr) return v;
  switch (attr->kind) {
    case AttrKind::Numeric:
    case AttrKind::Enum:
    case AttrKind::Message:
      // An empty value stays empty, so that a later read can still fall back to the attribute's
      // default.
      if (std::holds_alternative<std::monostate>(v)) return v;
      return coerceNumber(numberValue(v, attr), attr);
    case AttrKind::Unit:
      if (isTimeAttribute(attr)) {
        // A bare number is taken to be in the current UI time unit; a value that already is a
        // TimeValue passes through with its own unit.
        if (const double* d = std::get_if<double>(&v)) return TimeValue{*d, static_cast<int>(MTime::uiUnit())};
        return v;
      }
      if (std::holds_alternative<std::monostate>(v)) return v;
      return numberValue(v, attr);
    default:
      return v;
  }
}

// Copies a source instance into a destination instance across a connection.
void copyInstance(const PlugStore* src, const Attribute* srcAttr, bool srcIsArrayLevel, PlugStore& dst,
                  const Attribute* dstAttr, bool dstIsArrayLevel) {
  // The old elements are dropped first, so one that has gone from the source also goes from the
  // destination. The rest keep the source's indices.
  if (srcIsArrayLevel && dstIsArrayLevel) {
    dst.elementMap().clear();
    if (src && src->elements) {
      for (const auto& e : *src->elements) {
        PlugStore& d = dst.elementMap()[e.first];
        copyInstance(&e.second, srcAttr, false, d, dstAttr, false);
      }
    }
    dst.dirty = false;
    return;
  }
  if (!dstAttr->children.empty()) {
    dst.children.resize(dstAttr->children.size());
    size_t n = std::min(dstAttr->children.size(), srcAttr->children.size());
    for (size_t i = 0; i < n; ++i) {
      // Children pair up by position, not by name. A source child without a store is passed on as
      // null and ends as its attribute's default.
      const PlugStore* sc = src && i < src->children.size() ? &src->children[i] : nullptr;
      const Attribute* sa = srcAttr->children[i].get();
      const Attribute* da = dstAttr->children[i].get();
      copyInstance(sc, sa, sa->array, dst.children[i], da, da->array);
    }
    dst.dirty = false;
    return;
  }
  // An empty source counts as the source attribute's default, not the destination's. The
  // conversion then fits the destination: 2.7 fed into a kLong attribute is stored as 2.
  Value v = src && !isEmpty(src->value) ? src->value : defaultOf(srcAttr);
  dst.value = convertFor(v, dstAttr);
  dst.dirty = false;
}

}  // namespace

// A time gives its bare number without unit conversion, and a string is parsed by strtod, so text
// without a leading number gives 0. An empty value takes the attribute's default if that is a
// number or a time.
double numberValue(const Value& value, const Attribute* attr) {
  if (const double* d = std::get_if<double>(&value)) return *d;
  if (const TimeValue* t = std::get_if<TimeValue>(&value)) return t->value;
  if (const std::string* s = std::get_if<std::string>(&value)) return std::strtod(s->c_str(), nullptr);
  if (std::holds_alternative<std::monostate>(value) && attr) {
    if (const double* d = std::get_if<double>(&attr->defaultValue)) return *d;
    if (const TimeValue* t = std::get_if<TimeValue>(&attr->defaultValue)) return t->value;
  }
  return 0.0;
}

// The result stays a double but is cut to what the attribute's type can hold: 300 as kByte gives
// 44, 200 as kChar gives -56 and 40000 as kShort gives -25536.
double coerceNumber(double v, const Attribute* attr) {
  if (!attr) return v;
  if (attr->kind == AttrKind::Enum) return static_cast<int16_t>(toInt32(v));
  if (attr->kind == AttrKind::Message) return v != 0.0 ? 1.0 : 0.0;
  if (attr->kind != AttrKind::Numeric) return v;
  switch (attr->numericType) {
    case MFnNumericData::kBoolean:
      return v != 0.0 ? 1.0 : 0.0;
    case MFnNumericData::kByte:
      return static_cast<uint8_t>(toInt32(v));
    case MFnNumericData::kChar:
      return static_cast<int8_t>(toInt32(v));
    case MFnNumericData::kShort:
    case MFnNumericData::k2Short:
    case MFnNumericData::k3Short:
      return static_cast<int16_t>(toInt32(v));
    case MFnNumericData::kLong:
    case MFnNumericData::k2Long:
    case MFnNumericData::k3Long:
      return toInt32(v);
    case MFnNumericData::kInt64:
      return std::trunc(v);
    case MFnNumericData::kFloat:
    case MFnNumericData::k2Float:
    case MFnNumericData::k3Float:
      return static_cast<double>(static_cast<float>(v));
    default:
      return v;
  }
}

Scene& Scene::current() {
  // Never destroyed: node destructors may live in plug-ins that are gone by process exit.
  static Scene* scene = new Scene;
  return *scene;
}

NodePtr Scene::createNode(NodeClass* cls, const std::string& name, MStatus* status) {
  auto fail = [&](MStatus s) {
    if (status) *status = s;
    return NodePtr();
  };
  if (!cls || cls->isAbstract) return fail(MS::kInvalidParameter);
  ensureBuiltinTypes();
  // A nameless node starts from its type's name with 1 appended, and uniqueName counts on from
  // there.
  std::string wanted = nameInCurrentNamespace(name.empty() ? cls->name + "1" : name);
  NodePtr node = std::make_shared<Node>(cls, uniqueName(wanted));
  MPxNode* user = nullptr;
  try {
    if (cls->creator) {
      user = static_cast<MPxNode*>(cls->creator());
    } else if (cls->builtinCreator) {
      user = cls->builtinCreator();
    }
  } catch (...) {
    user = nullptr;
  }
  // Nothing has been registered with the scene yet, so dropping the shared pointer is all the
  // undoing a failure needs.
  if (!user) return fail(MS::kFailure);
  if (cls->matrixCreator) {
    auto* matrix = static_cast<MPxTransformationMatrix*>(cls->matrixCreator());
    static_cast<MPxTransform*>(user)->adoptTransformationMatrix(matrix);
  }
  // The user object is attached and the node can be found by name before postConstructor runs,
  // because that is plug-in code that may already use the node.
  attachNode(*user, node.get());
  node->setUser(user);
  node->setSerial(nextSerial_++);
  nodes_.push_back(node);
  byName_[node->name()] = node.get();
  try {
    user->postConstructor();
  } catch (...) {
    logMessage(MessageKind::Error, "postConstructor of " + node->name() + " failed");
  }
  // Marks the attributes that postConstructor added, before any hook sees the node; later
  // additions do not get this mark here.
  for (const AttributePtr& a : node->dynamicAttributes()) a->madeWithNode = true;
  for (auto& hook : nodeAddedHooks) hook(node.get());
  fireNodeMessage(NodeAdded, node.get());
  if (status) *status = MS::kSuccess;
  return node;
}

MStatus Scene::deleteNode(Node* node) {
  if (!node || !node->isAlive()) return MS::kInvalidParameter;
  // Holds the node until the end, since the scene's own reference is erased below. The message and
  // the hooks run while its name and connections are still in place.
  NodePtr keep = shared(node);
  if (!keep) return MS::kFailure;
  fireNodeMessage(NodeRemoved, node);
  for (auto& hook : nodeRemovedHooks) hook(node);
  while (!node->incoming().empty()) removeConnection(node->incoming().back(), false);
  while (!node->outgoing().empty()) removeConnection(node->outgoing().back(), false);
  // Searches from the back, where clear() takes its nodes, so emptying a large scene need not scan
  // the whole list each time. next(pos).base() is the forward iterator to the element found.
  auto pos = std::find(nodes_.rbegin(), nodes_.rend(), keep);
  if (pos != nodes_.rend()) nodes_.erase(std::next(pos).base());
  auto it = byName_.find(node->name());
  if (it != byName_.end() && it->second == node) byName_.erase(it);
  // The node is marked dead before its user object is destroyed, so code run by that destructor
  // does not meet a node that still counts as alive.
  node->kill();
  node->destroyUser();
  return MS::kSuccess;
}

Node* Scene::findNode(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

NodePtr Scene::shared(Node* node) const {
  if (!node) return NodePtr();
  return std::static_pointer_cast<Node>(node->shared_from_this());
}

std::string Scene::uniqueName(const std::string& wanted, const Node* ignore) const {
  auto taken = [&](const std::string& n) {
    Node* other = findNode(n);
    return other && other != ignore;
  };
  if (!taken(wanted)) return wanted;
  size_t digits = wanted.size();
  while (digits > 0 && wanted[digits - 1] >= '0' && wanted[digits - 1] <= '9') --digits;
  std::string stem = wanted.substr(0, digits);
  // If ball7 is taken, the stem is ball and counting starts at 8; a taken name without digits
  // starts at 1. Leading zeros are lost: arm007 goes on as arm8.
  unsigned long long n = digits < wanted.size() ? std::strtoull(wanted.c_str() + digits, nullptr, 10) + 1 : 1;
  // Counting up from 1 for every new node of a crowd would cost quadratic time: start past the
  // highest suffix handed out for this stem.
  unsigned long long& hint = nextSuffix_[stem];
  if (n < hint) n = hint;
  while (taken(stem + std::to_string(n))) ++n;
  hint = n + 1;
  return stem + std::to_string(n);
}

MStatus Scene::renameNode(Node* node, const std::string& wanted) {
  if (!node || !node->isAlive() || wanted.empty()) return MS::kInvalidParameter;
  // The node's own name is ignored, so renaming it to the name it has changes nothing. The final
  // name can differ from the wanted one.
  std::string finalName = uniqueName(wanted, node);
  auto it = byName_.find(node->name());
  if (it != byName_.end() && it->second == node) byName_.erase(it);
  node->setNameRaw(finalName);
  byName_[finalName] = node;
  return MS::kSuccess;
}

void Scene::clear() {
  while (!nodes_.empty()) deleteNode(nodes_.back().get());
  // Forgets the suffixes handed out, so numbering in the next scene starts afresh.
  nextSuffix_.clear();
}

void Scene::newScene() {
  ensureBuiltinTypes();
  clear();
  // Comes before the makers: a node created by name is placed in the current namespace.
  resetNamespaces();
  for (auto& make : defaultNodeMakers) make();
}

// ---------------------------------------------------------------------------------------------
// Reading

void Scene::evaluate(const PlugRef& plug, const MPlug* asked) {
  if (!plug.valid() || !plug.node->isAlive()) return;
  Node* n = plug.node;
  // A connection has precedence: a plug that is fed is pulled and not computed, even if its
  // attribute is an output.
  if (!n->incoming().empty()) {
    if (Connection* c = feedingConnection(plug)) {
      pullConnection(c, plug);
      return;
    }
  }
  bool computed = false;
  if (n->isOutput(plug.attr)) {
    PlugStore* s = n->store(plug.attr, plug.indices, false);
    // A compound or array may have a clean flag of its own while a part is dirty, so the whole
    // tree is asked. A missing store counts as dirty.
    bool whole = plug.attr->isCompound() || isArrayPlug(plug);
    bool dirty = !s || (whole ? s->anyDirty() : s->dirty);
    if (dirty) {
      runCompute(plug, asked);
      computed = true;
    }
  }
  // Parts of a compound or array may be fed by their own connections.
  if (!n->incoming().empty() && (plug.attr->isCompound() || isArrayPlug(plug))) {
    // Collected before pulling, because a pull can run computes, and the list of incoming
    // connections should not change while it is walked.
    std::vector<Connection*> feeding;
    for (Connection* c : n->incoming()) {
      if (!(c->destination == plug) && c->destination.within(plug)) feeding.push_back(c);
    }
    for (Connection* c : feeding) pullConnection(c, c->destination);
  }
  (void)computed;
}

namespace {

// The store of a leaf that is a top-level attribute, or a child of a top-level compound that is
// no array (a transform's translateX): found without walking the attribute path. Null when the
// store does not exist yet.
PlugStore* shallowLeafStore(Node* n, const Attribute* a) {
  const Attribute* parent = a->parent;
  if (!parent) return n->topStore(a);
  PlugStore* top = n->topStore(parent);
  if (!top || top->children.size() < parent->children.size()) return nullptr;
  return &top->children[static_cast<size_t>(a->childPosition)];
}

// Must hold before shallowLeafStore is called, which checks neither for arrays nor for deeper
// nesting.
bool isShallowLeaf(const Attribute* a) {
  if (a->array || a->isCompound()) return false;
  return !a->parent || (!a->parent->parent && !a->parent->array);
}

}  // namespace

const Value* Scene::valueOf(const PlugRef& plug, const MPlug* asked) {
  // The common reads, kept short: a top-level leaf attribute, or a leaf child of a top-level
  // compound, of a node that no connection feeds.
  Node* n = plug.node;
  const Attribute* a = plug.attr;
  if (n && a && n->incoming().empty() && isShallowLeaf(a)) {
    if (!n->Node::isAlive()) return nullptr;
    PlugStore* s = shallowLeafStore(n, a);
    // Dirtiness matters here only for an output. With no connection and no compute behind it, a
    // dirty input has nothing newer than its stored value.
    if ((!s || s->dirty) && n->isOutput(a)) {
      runCompute(plug, asked);
      // The compute may have deleted the node or created or moved the store, so both are looked up
      // again.
      if (!n->Node::isAlive()) return nullptr;
      s = shallowLeafStore(n, a);
    }
    return s ? &s->value : nullptr;
  }
  evaluate(plug, asked);
  if (!plug.node->isAlive()) return nullptr;
  PlugStore* s = plug.node->store(plug.attr, plug.indices, false);
  // Null means that the node has died or that nothing is stored; otherwise the pointer leads into
  // the store itself and holds only while that store stays in place.
  return s ? &s->value : nullptr;
}

// Reads three leaf children of one top-level compound without an evaluation. False means that the
// caller has to read them the ordinary way, and out is then untouched.
bool Scene::childNumbersOf(Node* n, Attribute* const (&children)[3], double out[3]) {
  const Attribute* parent = children[0]->parent;
  if (!n || !n->Node::isAlive() || !n->incoming().empty() || !parent || parent->parent || parent->array) return false;
  for (const Attribute* a : children) {
    if (a->parent != parent || a->array || a->isCompound()) return false;
  }
  PlugStore* top = n->topStore(parent);
  const bool stored = top && top->children.size() >= parent->children.size();
  // A first pass looks for a child that needs a compute, so that out is not left half filled.
  for (const Attribute* a : children) {
    const PlugStore* s = stored ? &top->children[static_cast<size_t>(a->childPosition)] : nullptr;
    if ((!s || s->dirty) && n->isOutput(a)) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const Attribute* a = children[i];
    const PlugStore* s = stored ? &top->children[static_cast<size_t>(a->childPosition)] : nullptr;
    // A child without a store passes an empty value, for which numberValue takes the attribute's
    // default.
    out[i] = numberValue(s ? s->value : Value(), a);
  }
  return true;
}

void Scene::pullConnection(Connection* c, const PlugRef&) {
  const PlugRef& dst = c->destination;
  PlugStore* ds = dst.node->store(dst.attr, dst.indices, true);
  if (!ds) return;
  bool dstWhole = dst.attr->isCompound() || isArrayPlug(dst);
  // A clean destination has been pulled since the last change upstream, so the source need not be
  // evaluated.
  if (!(dstWhole ? ds->anyDirty() : ds->dirty)) return;
  const PlugRef& src = c->source;
  evaluate(src);
  if (!dst.node->isAlive()) return;
  // Evaluating the source can move or remove stores, so the pointer from above is not used again.
  // A dead or storeless source becomes null, and its default is copied.
  ds = dst.node->store(dst.attr, dst.indices, true);
  PlugStore* ss = src.node->isAlive() ? src.node->store(src.attr, src.indices, false) : nullptr;
  copyInstance(ss, src.attr, isArrayPlug(src), *ds, dst.attr, isArrayPlug(dst));
  // Also cleans parts the copy did not reach; left dirty, they would cause another pull at each
  // read of the whole.
  ds->markCleanTree();
}

namespace {

// One call of a node's compute; an exception is reported and counts as a failure.
MStatus callCompute(MPxNode* user, const MPlug& plug, MDataBlock& block) {
  try {
    return user->compute(plug, block);
  } catch (...) {
    const PlugRef& p = mhost::plugRefOf(plug);
    logMessage(MessageKind::Error, "The compute of " + p.node->name() + "." + p.attr->longName + " failed");
    return MS::kFailure;
  }
}

}  // namespace

void Scene::runCompute(const PlugRef& plug, const MPlug* asked) {
  Node* n = plug.node;
  MPxNode* user = n->user();
  if (!user) return;
  // Compares node and attribute but not indices: while one element of an array is computed, a read
  // of another element on the same thread also keeps its value.
  for (const ComputeFrame* f = innermostCompute; f; f = f->outer) {
    if (f->node == n && f->attr == plug.attr) return;
  }
  ComputeScope scope(n, plug.attr);
  // The host's own compute goes first, and the user object is not asked if it answers true.
  if (n->cls()->host.compute && n->cls()->host.compute(plug)) {
    ++computeCount_;
    return;
  }
  MDataBlock block = dataBlockOf(n);
  ++computeCount_;
  MStatus st = asked ? callCompute(user, *asked, block) : callCompute(user, plugFor(plug), block);
  if (st != MS::kUnknownParameter) return;
  // An element or child the node does not answer for is asked again through its array or compound.
  PlugRef p = plug;
  PlugRef up;
  // For a child b of an array a, an unanswered a[2].b is followed by a[2] and then by the array a.
  // Any other status, a failure included, ends the search.
  while (st == MS::kUnknownParameter && n->isAlive() && parentPlug(p, &up)) {
    p = up;
    ++computeCount_;
    st = callCompute(user, plugFor(p), block);
  }
}

// ---------------------------------------------------------------------------------------------
// Writing and dirtiness

MStatus Scene::setValue(const PlugRef& plug, const Value& value) {
  if (!plug.valid() || !plug.node->isAlive()) return MS::kInvalidParameter;
  // A component of a transform that keeps its components (no connection feeds it): the kept block
  // takes the number, its store follows when it is asked for (Node::syncComponents).
  Node* n = plug.node;
  if (n->components && plug.attr->componentSlot >= 0 && n->incoming().empty()) {
    const Value converted = convertFor(value, plug.attr);
    // A value that does not convert to a number, such as an empty one, goes on to the ordinary
    // path below.
    if (const double* number = std::get_if<double>(&converted)) {
      n->writeComponent(plug.attr->componentSlot, *number);
      spreadComponentChange(plug);
      return MS::kSuccess;
    }
  }
  if (plug.attr->isCompound() || isArrayPlug(plug) || !plug.fullyIndexed()) return MS::kInvalidParameter;
  // A plug fed by a connection, its own or an ancestor's, refuses the write, since its value comes
  // from the source.
  if (feedingConnection(plug)) return MS::kFailure;
  PlugStore* s = isShallowLeaf(plug.attr) ? shallowLeafStore(plug.node, plug.attr) : nullptr;
  // The short look-up does not create a store, so a first write takes the full walk.
  if (!s) s = plug.node->store(plug.attr, plug.indices, true);
  if (!s) return MS::kFailure;
  s->value = convertFor(value, plug.attr);
  s->dirty = false;
  // Keeps the block in step with a write that went straight to the store.
  if (plug.node->components && plug.attr->componentSlot >= 0)
    plug.node->setComponent(plug.attr->componentSlot, numberValue(s->value, plug.attr));
  propagateDirty(plug);
  return MS::kSuccess;
}

// Tells what depends on the plug, not the plug itself: affected attributes of the same node, plugs
// named by setDependentsDirty, the far ends of connections and the host's spread. Call it after
// the new value is stored, so that whatever reacts can read it.
void Scene::propagateDirty(const PlugRef& plug) {
  Node* n = plug.node;
  for (Attribute* target : n->dirtyTargets(plug.attr)) {
    // A change in one element reaches the same element of a target in the same array, not its
    // neighbours.
    dirtyAndSpread(PlugRef{n, target, matchIndices(plug, target)});
  }
  // Only a plug-in's node can answer setDependentsDirty (the host's own types keep MPxNode's, which
  // adds nothing): a transform's move asks it for every value it sets.
  MPxNode* user = n->cls()->plugin ? n->user() : nullptr;
  if (user) {
    MPlugArray extra;
    if (user->setDependentsDirty(plugFor(plug), extra) && extra.length() > 0) {
      for (unsigned int i = 0; i < extra.length(); ++i) {
        if (plugRefOf(extra[i]).node == n) dirtyAndSpread(plugRefOf(extra[i]));
      }
    }
  }
  if (!n->outgoing().empty()) {
    // The destinations are copied first, as the calls below recurse and can run plug-in code while
    // the list of connections is still needed. Overlap lets a child's change reach a connection
    // from its compound, and the reverse.
    std::vector<PlugRef> targets;
    for (Connection* c : n->outgoing()) {
      if (c->source.overlaps(plug)) targets.push_back(c->destination);
    }
    for (const PlugRef& t : targets) dirtyAndSpread(t);
  }
  if (n->cls()->host.spread) n->cls()->host.spread(plug);
}

void Scene::spreadComponentChange(const PlugRef& plug) {
  Node* n = plug.node;
  const std::vector<Attribute*>& targets = n->dirtyTargets(plug.attr);
  // No plug-in answers setDependentsDirty here, and no connection from the plug has to hear.
  bool alone = n->cls()->plugin == nullptr;
  for (Connection* c : n->outgoing()) {
    if (c->source.overlaps(plug)) alone = false;
  }
  const std::vector<Attribute*>* told = n->componentTargetsDirty();
  // The lists are compared by content, so writes to different components with equal targets also
  // take the short way. It holds until one of the target stores is asked for, when noticeStoreUse
  // drops the note.
  if (alone && told && *told == targets) {
    // What propagateDirty would do: every target is dirty already, so it tells no one.
    if (n->cls()->host.spread) n->cls()->host.spread(plug);
    return;
  }
  propagateDirty(plug);
  if (!alone) return;
  for (Attribute* t : targets) {
    // Stores are handed out through the top-level attribute, so that is where the watch mark
    // belongs. It stays set, and testing it first spares a write to data shared by all nodes of
    // the type.
    Attribute* top = t->path.empty() ? t : t->path.front();
    if ((top->storeWatch & Attribute::kComponentTarget) == 0) top->storeWatch |= Attribute::kComponentTarget;
  }
  // Must come after propagateDirty, which asks for the same stores and would make noticeStoreUse
  // drop the note at once. The pointer may be kept because the list belongs to the class, not to
  // this call.
  n->setComponentTargetsDirty(&targets);
}

void Scene::dirtyAndSpread(const PlugRef& plug) {
  if (!plug.node->isAlive()) return;
  // The stores are marked before the spread goes on, so a loop in the graph ends when it comes
  // back to a plug that is now dirty. If no store matches, nothing is told downstream.
  bool changed = false;
  plug.node->forEachStore(plug.attr, plug.indices, [&](PlugStore& s) {
    if (!s.dirty) changed = true;
    s.markDirtyTree();
  });
  // A plug that is already dirty has already told everything downstream.
  if (changed) propagateDirty(plug);
}

void Scene::setClean(const PlugRef& plug) {
  if (!plug.valid() || !plug.node->isAlive()) return;
  // A single plug gets a store here if it has none, because a missing one would still count as
  // dirty. With an index left open, the stores that match are cleaned one by one.
  if (plug.fullyIndexed() || isArrayPlug(plug)) {
    if (PlugStore* s = plug.node->store(plug.attr, plug.indices, true)) s->markCleanTree();
    return;
  }
  plug.node->forEachStore(plug.attr, plug.indices, [](PlugStore& s) { s.markCleanTree(); });
}

bool Scene::isDirty(const PlugRef& plug) {
  PlugStore* s = plug.node->store(plug.attr, plug.indices, false);
  if (!s) return true;
  return (plug.attr->isCompound() || isArrayPlug(plug)) ? s->anyDirty() : s->dirty;
}

// ---------------------------------------------------------------------------------------------
// Connections

Connection* Scene::feedingConnection(const PlugRef& plug) const {
  for (Connection* c : plug.node->incoming()) {
    // A connection into a compound or array also feeds the parts inside it. The reverse does not
    // count: a fed child leaves its compound unfed, and evaluate pulls such parts separately.
    if (plug.within(c->destination)) return c;
  }
  return nullptr;
}

std::vector<Connection*> Scene::connectionsOf(const PlugRef& plug, bool asDestination, bool asSource) const {
  std::vector<Connection*> out;
  if (!plug.valid()) return out;
  if (asDestination) {
    for (Connection* c : plug.node->incoming()) {
      if (c->destination.overlaps(plug)) out.push_back(c);
    }
  }
  if (asSource) {
    for (Connection* c : plug.node->outgoing()) {
      if (c->source.overlaps(plug)) out.push_back(c);
    }
  }
  // The two node lists are merged into the order in which the connections were made.
  std::sort(out.begin(), out.end(), [](const Connection* a, const Connection* b) { return a->serial < b->serial; });
  return out;
}

MStatus Scene::connect(const PlugRef& source, const PlugRef& destination, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return MStatus(MS::kFailure);
  };
  if (!source.valid() || !destination.valid() || !source.node->isAlive() || !destination.node->isAlive())
    return fail("invalid plug");
  if (source.overlaps(destination)) return fail("a plug cannot feed itself");
  if (!destination.attr->writable || !destination.attr->connectable) return fail("the destination is not writable");
  if (!source.attr->readable || !source.attr->connectable) return fail("the source is not readable");
  if (isArrayPlug(source) != isArrayPlug(destination)) return fail("an array connects only to an array");
  if (source.attr->isCompound() != destination.attr->isCompound() ||
      source.attr->children.size() != destination.attr->children.size())
    return fail("the data types are not compatible");
  bool srcTyped = source.attr->kind == AttrKind::Typed || source.attr->kind == AttrKind::Matrix;
  bool dstTyped = destination.attr->kind == AttrKind::Typed || destination.attr->kind == AttrKind::Matrix;
  // Typed and matrix data do not mix with the other kinds, except that a generic destination takes
  // either.
  if (srcTyped != dstTyped && destination.attr->kind != AttrKind::Generic) return fail("the data types are not compatible");
  // Two typed ends must have the same dataType, unless one of them is 0, which skips the
  // comparison.
  if (srcTyped && dstTyped && source.attr->kind == destination.attr->kind && source.attr->kind == AttrKind::Typed &&
      source.attr->dataType != destination.attr->dataType && destination.attr->dataType != 0 && source.attr->dataType != 0)
    return fail("the data types are not compatible");
  for (Connection* c : destination.node->incoming()) {
    // Overlap also refuses a second source for a child of a fed compound, or for a compound with a
    // fed child.
    if (c->destination.overlaps(destination)) return fail("the destination already has an incoming connection");
  }
  for (auto& hook : connectHooks) {
    MStatus result;
    // A hook that answers true has settled the matter: its result is returned and no connection is
    // recorded here.
    if (hook(source, destination, &result)) return result;
  }
  auto c = std::make_unique<Connection>();
  c->source = source;
  c->destination = destination;
  c->serial = nextConnectionSerial_++;
  Connection* raw = c.get();
  // The scene owns the connection, while both nodes list a plain pointer to it; removeConnection
  // has to take it out of all three.
  connections_.push_back(std::move(c));
  source.node->outgoing().push_back(raw);
  destination.node->incoming().push_back(raw);
  // Values that a connection feeds are read through it from now on.
  destination.node->dropComponents();
  // Both ends get storage now so that dirtiness can be tracked on them.
  if (source.fullyIndexed() || isArrayPlug(source)) {
    if (PlugStore* ss = source.node->store(source.attr, source.indices, true)) {
      if (source.node->isOutput(source.attr)) ss->dirty = true;
    }
  }
  if (PlugStore* ds = destination.node->store(destination.attr, destination.indices, true)) ds->markDirtyTree();
  // Called directly, because dirtyAndSpread would tell no one if the destination had been dirty
  // before.
  propagateDirty(destination);
  // The callbacks come last, when the connection is complete. Each end receives its own plug first
  // and a flag that says whether it is the source.
  if (MPxNode* u = source.node->user()) u->connectionMade(plugFor(source), plugFor(destination), true);
  if (MPxNode* u = destination.node->user()) u->connectionMade(plugFor(destination), plugFor(source), false);
  return MS::kSuccess;
}

MStatus Scene::disconnect(const PlugRef& source, const PlugRef& destination) {
  for (Connection* c : destination.node->incoming()) {
    if (c->source == source && c->destination == destination) {
      // Returns at once, as the call has just changed the list this loop walks. Both ends must
      // match exactly; a connection of a parent or child plug is left alone.
      removeConnection(c, true);
      return MS::kSuccess;
    }
  }
  return MS::kFailure;
}

void Scene::removeConnection(Connection* c, bool keepValue) {
  // Copies, because erasing the connection below destroys the plugs it holds, and they are still
  // needed after that.
  PlugRef src = c->source;
  PlugRef dst = c->destination;
  // The destination keeps the value it last had.
  if (keepValue) pullConnection(c, dst);
  auto drop = [c](std::vector<Connection*>& list) { list.erase(std::remove(list.begin(), list.end(), c), list.end()); };
  drop(src.node->outgoing());
  drop(dst.node->incoming());
  connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                    [c](const std::unique_ptr<Connection>& p) { return p.get() == c; }),
                     connections_.end());
  if (keepValue) {
    // The value pulled above now stands on its own, so it is marked clean, and dependents are told
    // even though its flag did not turn dirty.
    setClean(dst);
    propagateDirty(dst);
  } else if (dst.node->isAlive()) {
    // Without a kept value the plug turns dirty, so an output computes its own value again at the
    // next read.
    dirtyAndSpread(dst);
  }
  // In deleteNode the connections are cut before kill(), so the node being deleted still hears
  // that they are broken.
  if (src.node->isAlive()) {
    if (MPxNode* u = src.node->user()) u->connectionBroken(plugFor(src), plugFor(dst), true);
  }
  if (dst.node->isAlive()) {
    if (MPxNode* u = dst.node->user()) u->connectionBroken(plugFor(dst), plugFor(src), false);
  }
}

}  // namespace mhost
