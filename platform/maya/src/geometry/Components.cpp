// Components and the single-indexed component function set.

#include <maya/MFnSingleIndexedComponent.h>
#include <mayahost/Access.h>
#include <mayahost/Component.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>

#include <algorithm>
#include <numeric>

namespace mhost {

// Explicit elements keep insertion order with no duplicates, because has() is asked first. That
// check is a linear scan, so filling a component with n separate elements costs on the order of n
// squared comparisons.
void SingleIndexedComponent::add(int element) {
  if (!has(element)) elements_.push_back(element);
}

// A complete component answers from its count alone: with a count of 8, elements 0 to 7 are
// present, and 8 or any negative number is not. The explicit list is searched only when the
// component is not complete.
bool SingleIndexedComponent::has(int element) const {
  if (complete_) return element >= 0 && element < completeCount_;
  return std::find(elements_.begin(), elements_.end(), element) != elements_.end();
}

std::vector<int> SingleIndexedComponent::elements() const {
  if (!complete_) return elements_;
  // The clamp to zero matters because a negative count cast to size_t would request an enormous
  // vector.
  std::vector<int> all(static_cast<size_t>(std::max(0, completeCount_)));
  std::iota(all.begin(), all.end(), 0);
  return all;
}

// The returned pointer does not own the component, so the object must stay alive while it is used.
// The hasFn test is what the static_cast relies on. Objects of other kinds give nullptr, which
// callers turn into a failure status or an empty result.
SingleIndexedComponent* singleIndexedComponentOf(const MObject& object) {
  Object* o = mhost::objectOf(object);
  if (!o || !o->hasFn(MFn::kSingleIndexedComponent)) return nullptr;
  return static_cast<SingleIndexedComponent*>(o);
}

namespace {

struct KindName {
  MFn::Type kind;
  const char* name;
};
// Searched in both directions, by componentKindOf when parsing and by componentNameOf when
// printing, so one entry serves both and the two spellings cannot drift apart.
const KindName kKindNames[] = {{MFn::kMeshVertComponent, "vtx"},
                               {MFn::kMeshPolygonComponent, "f"},
                               {MFn::kMeshEdgeComponent, "e"},
                               {MFn::kCurveCVComponent, "cv"}};

}  // namespace

MFn::Type componentKindOf(const std::string& name) {
  for (const KindName& k : kKindNames) {
    if (name == k.name) return k.kind;
  }
  return MFn::kInvalid;
}

const char* componentNameOf(MFn::Type kind) {
  for (const KindName& k : kKindNames) {
    if (kind == k.kind) return k.name;
  }
  return "";
}

namespace {

// How many elements of a kind the shape has (-1: the kind does not belong to the shape).
int elementCount(Node* shape, MFn::Type kind) {
  // A missing curve gives -1 while a curve without CVs gives 0. The parser rejects only negative
  // counts, so the two cases must stay distinct.
  if (kind == MFn::kCurveCVComponent) {
    std::shared_ptr<CurveData> curve = curveOutput(shape);
    return curve ? curve->geometry().numCVs() : -1;
  }
  std::shared_ptr<MeshData> mesh = meshOutput(shape);
  if (!mesh) return -1;
  const MeshGeometry& g = mesh->geometry();
  switch (kind) {
    case MFn::kMeshVertComponent:
      return g.numVertices();
    case MFn::kMeshPolygonComponent:
      return g.numFaces();
    default:
      return -1;
  }
}

bool readIndex(const std::string& text, int* value) {
  // Nine digits at most keeps the value at or below 999999999, which fits an int, so std::stoi
  // cannot throw out of range. Signs, spaces and a second colon fail the digit test below.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *value = std::stoi(text);
  return true;
}

}  // namespace

// The return value says only whether the text has the shape of a component string; *status says
// whether it resolved. False leaves *status untouched, so a caller can try the text as something
// else. True with kInvalidParameter means the form matched but the kind, node, shape or range did
// not.
bool parseComponentString(const std::string& text, MDagPath* shapePath, MObject* component, MStatus* status) {
  // For "pCube1.vtx[2:4]", open is 10 and dot is 6, which yields node "pCube1", kind "vtx" and
  // range "2:4". The npos test on open runs before text.back(), so empty text never reaches that
  // call.
  size_t open = text.rfind('[');
  size_t dot = text.rfind('.', open);
  if (open == std::string::npos || dot == std::string::npos || text.back() != ']' || dot + 1 >= open)
    return false;
  *status = MS::kInvalidParameter;
  std::string nodeName = text.substr(0, dot);
  MFn::Type kind = componentKindOf(text.substr(dot + 1, open - dot - 1));
  std::string range = text.substr(open + 1, text.size() - open - 2);
  Node* node = nodeName.find('|') != std::string::npos ? findDagNodeByPath(nodeName)
                                                       : Scene::current().findNode(nodeName);
  if (kind == MFn::kInvalid || !node) return true;
  Node* shape = kind == MFn::kCurveCVComponent ? curveShapeOf(node) : meshShapeOf(node);
  int count = shape ? elementCount(shape, kind) : -1;
  if (count < 0) return true;
  auto c = std::make_shared<SingleIndexedComponent>(kind);
  // A count of zero is accepted here and gives a complete component with no elements, whereas an
  // explicit index on such a shape fails the bounds test.
  if (range == "*") {
    c->setComplete(count);
  } else {
    size_t colon = range.find(':');
    int first = 0, last = 0;
    if (!readIndex(range.substr(0, colon), &first)) return true;
    last = first;
    // Without a colon, last stays equal to first and the range is one element. An open range such
    // as "5:" fails because readIndex rejects empty text.
    if (colon != std::string::npos && !readIndex(range.substr(colon + 1), &last)) return true;
    // A range is refused as a whole, never clipped: with 8 vertices, "6:7" passes, while "6:8" and
    // "7:6" do not.
    if (last < first || last >= count) return true;
    for (int i = first; i <= last; ++i) c->add(i);
  }
  // The path is resolved before *component is written, so a failure here leaves the caller's
  // component as it was.
  if (!MDagPath::getAPathTo(mhost::objectHandle(shape->shared_from_this()), *shapePath)) return true;
  *component = mhost::objectHandle(c);
  *status = MS::kSuccess;
  return true;
}

std::vector<std::string> componentStrings(const MDagPath& shapePath, const MObject& component, bool flatten,
                                          bool longName) {
  std::vector<std::string> out;
  SingleIndexedComponent* c = singleIndexedComponentOf(component);
  Node* shape = mhost::lastNodeOf(shapePath);
  if (!c || !shape) return out;
  Node* owner = dagParent(shape);
  // Strings name the shape's parent, and fall back to the shape itself when it has no parent or
  // sits directly under the world.
  Node* named = owner && !isWorld(owner) ? owner : shape;
  std::string name = longName ? fullPathName(named) : named->name();
  std::string kind = componentNameOf(c->apiType());
  std::vector<int> elements = c->elements();
  // Collapses runs of consecutive elements in stored order, without sorting: 5, 6, 7, 2 gives
  // "[5:7]" and then "[2]". With flatten set, j never advances and each element gets its own
  // string. A complete component is written as its range, such as "[0:7]", not as "[*]".
  for (size_t i = 0; i < elements.size();) {
    size_t j = i;
    while (!flatten && j + 1 < elements.size() && elements[j + 1] == elements[j] + 1) ++j;
    std::string range = std::to_string(elements[i]);
    if (j > i) range += ":" + std::to_string(elements[j]);
    out.push_back(name + "." + kind + "[" + range + "]");
    i = j + 1;
  }
  return out;
}

// Builds a new component and leaves both inputs unchanged. Elements of the first come before those
// of the second, and add() drops repeats. Mismatched kinds or a non-component input give a null
// MObject.
MObject mergeComponents(const MObject& first, const MObject& second) {
  SingleIndexedComponent* a = singleIndexedComponentOf(first);
  SingleIndexedComponent* b = singleIndexedComponentOf(second);
  if (!a || !b || a->apiType() != b->apiType()) return MObject();
  auto merged = std::make_shared<SingleIndexedComponent>(a->apiType());
  if (a->isComplete() || b->isComplete()) {
    merged->setComplete(
        std::max(a->isComplete() ? a->completeCount() : 0, b->isComplete() ? b->completeCount() : 0));
  }
  for (int e : a->elements()) merged->add(e);
  for (int e : b->elements()) merged->add(e);
  return mhost::objectHandle(merged);
}

}  // namespace mhost

// ---- MFnComponent ----

MFnComponent::MFnComponent(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MStatus MFnComponent::setObject(const MObject& object) {
  if (!object.hasFn(MFn::kComponent)) {
    // A rejected object also detaches the previous one, so later calls cannot act on a stale
    // component.
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = object;
  return MS::kSuccess;
}

// Zero is returned both for an empty component and for a failed lookup; only the status tells them
// apart.
int MFnComponent::elementCount(MStatus* status) const {
  mhost::SingleIndexedComponent* c = mhost::singleIndexedComponentOf(object_);
  setStatus(status, c ? MS::kSuccess : MS::kFailure);
  return c ? static_cast<int>(c->elements().size()) : 0;
}

MFn::Type MFnComponent::componentType(MStatus* status) const {
  setStatus(status, object_.isNull() ? MS::kFailure : MS::kSuccess);
  return object_.apiType();
}

bool MFnComponent::isEmpty(MStatus* status) const {
  return elementCount(status) == 0;
}

bool MFnComponent::isComplete(MStatus* status) const {
  mhost::SingleIndexedComponent* c = mhost::singleIndexedComponentOf(object_);
  setStatus(status, c ? MS::kSuccess : MS::kFailure);
  return c && c->isComplete();
}

bool MFnComponent::isEqual(const MObject& other, MStatus* status) const {
  mhost::SingleIndexedComponent* a = mhost::singleIndexedComponentOf(object_);
  mhost::SingleIndexedComponent* b = mhost::singleIndexedComponentOf(other);
  setStatus(status, a && b ? MS::kSuccess : MS::kFailure);
  if (!a || !b || a->apiType() != b->apiType()) return false;
  // Both lists are expanded and sorted, so neither insertion order nor storage form counts: a
  // complete component of 3 equals an explicit one holding 2, 0, 1.
  std::vector<int> x = a->elements(), y = b->elements();
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

// ---- MFnSingleIndexedComponent ----

MFnSingleIndexedComponent::MFnSingleIndexedComponent(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MStatus MFnSingleIndexedComponent::setObject(const MObject& object) {
  if (!mhost::singleIndexedComponentOf(object)) {
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = object;
  return MS::kSuccess;
}

MObject MFnSingleIndexedComponent::create(MFn::Type compType, MStatus* status) {
  // The kind must derive from the single-indexed kind without being that general kind itself. On
  // refusal object_ keeps its earlier value, unlike in setObject.
  if (!mhost::fnIsA(compType, MFn::kSingleIndexedComponent) || compType == MFn::kSingleIndexedComponent) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  object_ = mhost::objectHandle(std::make_shared<mhost::SingleIndexedComponent>(compType));
  setStatus(status, MS::kSuccess);
  return object_;
}

MStatus MFnSingleIndexedComponent::addElement(int element) {
  mhost::SingleIndexedComponent* c = mhost::singleIndexedComponentOf(object_);
  if (!c) return MS::kFailure;
  if (element < 0) return MS::kInvalidParameter;
  c->add(element);
  return MS::kSuccess;
}

// Stops at the first refused element and keeps those already added: 3, -1, 5 leaves 3 in place,
// returns kInvalidParameter and never tries 5.
MStatus MFnSingleIndexedComponent::addElements(const MIntArray& elements) {
  for (int e : mhost::itemsOf(elements)) {
    MStatus s = addElement(e);
    if (!s) return s;
  }
  return MS::kSuccess;
}

// The index is a position in the list, not an element number: for elements 7, 2, index 1 returns
// 2. Each call builds the whole list, so getElements suits loops better.
int MFnSingleIndexedComponent::element(int index, MStatus* status) const {
  mhost::SingleIndexedComponent* c = mhost::singleIndexedComponentOf(object_);
  std::vector<int> all = c ? c->elements() : std::vector<int>();
  if (index < 0 || static_cast<size_t>(index) >= all.size()) {
    setStatus(status, MS::kInvalidParameter);
    return -1;
  }
  setStatus(status, MS::kSuccess);
  return all[static_cast<size_t>(index)];
}

MStatus MFnSingleIndexedComponent::getElements(MIntArray& elements) const {
  mhost::SingleIndexedComponent* c = mhost::singleIndexedComponentOf(object_);
  if (!c) return MS::kFailure;
  // Cleared only after the component check, so a failed call leaves the caller's array intact.
  elements.clear();
  for (int e : c->elements()) elements.append(e);
  return MS::kSuccess;
}

MStatus MFnSingleIndexedComponent::setCompleteData(int numElements) {
  mhost::SingleIndexedComponent* c = mhost::singleIndexedComponentOf(object_);
  if (!c) return MS::kFailure;
  if (numElements < 0) return MS::kInvalidParameter;
  c->setComplete(numElements);
  return MS::kSuccess;
}

MStatus MFnSingleIndexedComponent::getCompleteData(int& numElements) const {
  mhost::SingleIndexedComponent* c = mhost::singleIndexedComponentOf(object_);
  if (!c) return MS::kFailure;
  // An incomplete component reports 0 with success, the same as a complete one of size zero;
  // isComplete() distinguishes them.
  numElements = c->isComplete() ? c->completeCount() : 0;
  return MS::kSuccess;
}
