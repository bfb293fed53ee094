// Components and the single-indexed component function set.

#include <maya/MFnSingleIndexedComponent.h>
#include <mayahost/Component.h>

#include <algorithm>
#include <numeric>

namespace mhost {

void SingleIndexedComponent::add(int element) {
  if (!has(element)) elements_.push_back(element);
}

bool SingleIndexedComponent::has(int element) const {
  if (complete_) return element >= 0 && element < completeCount_;
  return std::find(elements_.begin(), elements_.end(), element) != elements_.end();
}

std::vector<int> SingleIndexedComponent::elements() const {
  if (!complete_) return elements_;
  std::vector<int> all(static_cast<size_t>(std::max(0, completeCount_)));
  std::iota(all.begin(), all.end(), 0);
  return all;
}

SingleIndexedComponent* singleIndexedComponentOf(const MObject& object) {
  Object* o = object.impl();
  if (!o || !o->hasFn(MFn::kSingleIndexedComponent)) return nullptr;
  return static_cast<SingleIndexedComponent*>(o);
}

namespace {

struct KindName {
  MFn::Type kind;
  const char* name;
};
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

}  // namespace mhost

namespace {

void setStatus(MStatus* status, MStatus value) {
  if (status) *status = value;
}

}  // namespace

// ---- MFnComponent ----

MFnComponent::MFnComponent(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MStatus MFnComponent::setObject(const MObject& object) {
  if (!object.hasFn(MFn::kComponent)) {
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = object;
  return MS::kSuccess;
}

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
  if (!mhost::fnIsA(compType, MFn::kSingleIndexedComponent) || compType == MFn::kSingleIndexedComponent) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  object_ = MObject(std::make_shared<mhost::SingleIndexedComponent>(compType));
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

MStatus MFnSingleIndexedComponent::addElements(const MIntArray& elements) {
  for (int e : elements) {
    MStatus s = addElement(e);
    if (!s) return s;
  }
  return MS::kSuccess;
}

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
  numElements = c->isComplete() ? c->completeCount() : 0;
  return MS::kSuccess;
}
