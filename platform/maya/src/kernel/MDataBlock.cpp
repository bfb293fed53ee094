/*
 * Gives a node's compute code access to its plug values, and to array plugs element by element. A
 * data block turns a plug or attribute into a PlugRef, evaluates it first for input access, and
 * wraps the plug's store in a handle. Array handles walk that store by position and write to it
 * directly. An array builder works on a private deep copy instead, so its changes reach the plug
 * only when the builder is passed to MArrayDataHandle::set().
 */
#include <maya/MDataBlock.h>

#include <maya/MDGContext.h>
#include <maya/MPlug.h>
#include <mayahost/Access.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>

#include <iterator>

using mhost::Attribute;
using mhost::PlugRef;
using mhost::PlugStore;
using mhost::Scene;

MDGContext MDGContext::fsNormal;

namespace {

PlugRef plugFor(mhost::Node* node, const MObject& attribute) {
  PlugRef r;
  r.node = node;
  r.attr = mhost::attributeOf(attribute);
  // An attribute alone names no array element, so each array level gets -1 as a placeholder. An
  // attribute with arrayDepth 2 yields the indices {-1, -1}, and one outside any array yields an
  // empty list.
  if (r.attr) r.indices.resize(r.attr->arrayDepth, -1);
  return r;
}

// The order matters: isAlive() may be called only once the node pointer is known to be non-null.
bool usable(const PlugRef& r) { return r.node && r.attr && r.node->isAlive(); }

// ---- MDataBlock ----

// The handle of a plug of the block's node, brought up to date first when `evaluate`.
MDataHandle handleOf(mhost::Node* node, const PlugRef& r, bool evaluate, MStatus* status) {
  // Plugs of other nodes are refused, so a block hands out values of its own node only.
  if (!usable(r) || r.node != node) {
    setStatus(status, MS::kInvalidParameter);
    return MDataHandle();
  }
  // Evaluation has to come before the store is fetched, so that the handle is made from the state
  // it leaves behind.
  if (evaluate) Scene::current().evaluate(r);
  PlugStore* s = node->store(r.attr, r.indices, true);
  setStatus(status, s ? MS::kSuccess : MS::kFailure);
  return mhost::dataHandleOf(node, r.attr, s);
}

}  // namespace

MDataHandle MDataBlock::inputValue(const MPlug& plug, MStatus* status) {
  // Passing true brings the plug up to date before its value is read.
  return handleOf(node_, mhost::plugRefOf(plug), true, status);
}

MDataHandle MDataBlock::inputValue(const MObject& attribute, MStatus* status) {
  return handleOf(node_, plugFor(node_, attribute), true, status);
}

MDataHandle MDataBlock::outputValue(const MPlug& plug, MStatus* status) {
  // Output access skips evaluation: the caller is about to write the value, and evaluating here
  // would ask for the very result being computed.
  return handleOf(node_, mhost::plugRefOf(plug), false, status);
}

MDataHandle MDataBlock::outputValue(const MObject& attribute, MStatus* status) {
  return handleOf(node_, plugFor(node_, attribute), false, status);
}

MArrayDataHandle MDataBlock::inputArrayValue(const MPlug& plug, MStatus* status) {
  // On failure the handle is empty, and so is the array handle built from it; status carries the
  // reason.
  MDataHandle h = inputValue(plug, status);
  return MArrayDataHandle(h);
}

MArrayDataHandle MDataBlock::inputArrayValue(const MObject& attribute, MStatus* status) {
  MDataHandle h = inputValue(attribute, status);
  return MArrayDataHandle(h);
}

MArrayDataHandle MDataBlock::outputArrayValue(const MPlug& plug, MStatus* status) {
  MDataHandle h = outputValue(plug, status);
  return MArrayDataHandle(h);
}

MArrayDataHandle MDataBlock::outputArrayValue(const MObject& attribute, MStatus* status) {
  MDataHandle h = outputValue(attribute, status);
  return MArrayDataHandle(h);
}

MStatus MDataBlock::setClean(const MPlug& plug) {
  if (!usable(mhost::plugRefOf(plug))) return MS::kInvalidParameter;
  Scene::current().setClean(mhost::plugRefOf(plug));
  return MS::kSuccess;
}

MStatus MDataBlock::setClean(const MObject& attribute) {
  PlugRef r = plugFor(node_, attribute);
  if (!usable(r)) return MS::kInvalidParameter;
  Scene::current().setClean(r);
  return MS::kSuccess;
}

bool MDataBlock::isClean(const MPlug& plug) {
  // A plug that cannot be resolved counts as not clean, so false does not by itself mean dirty.
  return usable(mhost::plugRefOf(plug)) && !Scene::current().isDirty(mhost::plugRefOf(plug));
}

bool MDataBlock::isClean(const MObject& attribute) {
  PlugRef r = plugFor(node_, attribute);
  return usable(r) && !Scene::current().isDirty(r);
}

MDGContext MDataBlock::context() { return MDGContext(); }

// ---- MArrayDataHandle ----

MArrayDataHandle::MArrayDataHandle(const MDataHandle& arrayHandle)
    : node_(arrayHandle.node_), attr_(arrayHandle.hostAttribute()), store_(arrayHandle.hostStore()) {}

MArrayDataHandle::MArrayDataHandle(mhost::Node* node, const Attribute* attribute, PlugStore* store)
    : node_(node), attr_(attribute), store_(store) {}

unsigned int MArrayDataHandle::elementCount(MStatus* status) {
  setStatus(status, store_ ? MS::kSuccess : MS::kFailure);
  // A store without an element map is a valid empty array: the count is 0 with kSuccess. Only a
  // missing store reports kFailure.
  return store_ && store_->elements ? static_cast<unsigned int>(store_->elements->size()) : 0;
}

PlugStore* MArrayDataHandle::current(MStatus* status) {
  // position_ counts elements in map order and is not the logical index. It may equal the element
  // count after next() has run off the end, which is caught here.
  if (!store_ || !store_->elements || position_ >= store_->elements->size()) {
    setStatus(status, MS::kFailure);
    return nullptr;
  }
  auto it = store_->elements->begin();
  std::advance(it, position_);
  setStatus(status, MS::kSuccess);
  return &it->second;
}

unsigned int MArrayDataHandle::elementIndex(MStatus* status) {
  // Zero is also a valid logical index, so callers need the status to tell it from failure. With
  // elements at logical indices 2, 5 and 9, position 1 returns 5.
  if (!current(status)) return 0;
  auto it = store_->elements->begin();
  std::advance(it, position_);
  return static_cast<unsigned int>(it->first);
}

MStatus MArrayDataHandle::next() {
  if (!store_ || !store_->elements || position_ + 1 >= store_->elements->size()) {
    // At the last element the position still moves one past the end, so current() then fails
    // instead of returning the last element again. With three elements, next() at position 2 moves
    // to 3 and returns kFailure; further calls leave it at 3.
    if (store_ && store_->elements && position_ < store_->elements->size()) ++position_;
    return MS::kFailure;
  }
  ++position_;
  return MS::kSuccess;
}

MStatus MArrayDataHandle::jumpToElement(unsigned int logicalIndex) {
  if (!store_ || !store_->elements) return MS::kFailure;
  // Finds the position by counting through the map, so the cost grows with the array. For logical
  // indices 2, 5 and 9, asking for 5 sets position_ to 1. An index that is absent leaves the
  // position unchanged.
  unsigned int p = 0;
  for (auto& e : *store_->elements) {
    if (e.first == static_cast<int>(logicalIndex)) {
      position_ = p;
      return MS::kSuccess;
    }
    ++p;
  }
  return MS::kFailure;
}

MStatus MArrayDataHandle::jumpToArrayElement(unsigned int position) {
  // Takes a position, not a logical index, and keeps the old position when the new one is out of
  // range.
  if (!store_ || !store_->elements || position >= store_->elements->size()) return MS::kFailure;
  position_ = position;
  return MS::kSuccess;
}

MDataHandle MArrayDataHandle::inputValue(MStatus* status) {
  PlugStore* s = current(status);
  // The element handle keeps the array's own attribute and points at the element's store, so
  // writes through it change the array in place.
  return s ? MDataHandle(node_, attr_, s) : MDataHandle();
}

MDataHandle MArrayDataHandle::outputValue(MStatus* status) { return inputValue(status); }

MArrayDataHandle MArrayDataHandle::inputArrayValue(MStatus* status) {
  // The current element is a compound whose first array child is wanted; nested arrays of one
  // attribute are reached through child handles in this host.
  setStatus(status, MS::kNotImplemented);
  return MArrayDataHandle();
}

MArrayDataHandle MArrayDataHandle::outputArrayValue(MStatus* status) { return inputArrayValue(status); }

MArrayDataBuilder MArrayDataHandle::builder(MStatus* status) {
  MArrayDataBuilder b;
  if (!store_) {
    setStatus(status, MS::kFailure);
    return b;
  }
  // The deep copy lets the builder add and remove elements without touching the plug until set()
  // is called.
  b.adopt(node_, attr_, store_->deepCopy());
  setStatus(status, MS::kSuccess);
  return b;
}

MStatus MArrayDataHandle::set(const MArrayDataBuilder& builder) {
  if (!store_) return MS::kFailure;
  auto& b = const_cast<MArrayDataBuilder&>(builder);
  // Copied again so that the builder stays usable afterwards without sharing elements with the
  // plug. Only the element map is replaced; other fields of the store keep their values.
  PlugStore copy = b.hostStore().deepCopy();
  store_->elements = std::move(copy.elements);
  // The old position may lie beyond the new elements, so iteration restarts at the first one.
  position_ = 0;
  return MS::kSuccess;
}

MStatus MArrayDataHandle::setAllClean() {
  if (!store_) return MS::kFailure;
  store_->markCleanTree();
  return MS::kSuccess;
}

MStatus MArrayDataHandle::setClean() { return setAllClean(); }

// ---- MArrayDataBuilder ----

MArrayDataBuilder::MArrayDataBuilder() : store_(std::make_shared<PlugStore>()) {}

MArrayDataBuilder::MArrayDataBuilder(const MObject& attribute, unsigned int, MStatus* status)
    : attr_(mhost::attributeOf(attribute)), store_(std::make_shared<PlugStore>()) {
  // The size argument is ignored, as elements are made on demand. A null or non-array attribute is
  // reported through status alone, since the builder is constructed either way.
  setStatus(status, attr_ && attr_->array ? MS::kSuccess : MS::kInvalidParameter);
}

MArrayDataBuilder::MArrayDataBuilder(MDataBlock* block, const MObject& attribute, unsigned int,
                                     MStatus* status)
    : node_(block ? block->node_ : nullptr),
      attr_(mhost::attributeOf(attribute)),
      store_(std::make_shared<PlugStore>()) {
  setStatus(status, attr_ && attr_->array ? MS::kSuccess : MS::kInvalidParameter);
}

MArrayDataBuilder::MArrayDataBuilder(const MArrayDataBuilder& other)
    : node_(other.node_), attr_(other.attr_), store_(std::make_shared<PlugStore>(other.store_->deepCopy())) {}

MArrayDataBuilder& MArrayDataBuilder::operator=(const MArrayDataBuilder& other) {
  if (this != &other) {
    node_ = other.node_;
    attr_ = other.attr_;
    store_ = std::make_shared<PlugStore>(other.store_->deepCopy());
  }
  return *this;
}

MArrayDataBuilder::~MArrayDataBuilder() = default;

void MArrayDataBuilder::adopt(mhost::Node* node, const Attribute* attribute, PlugStore store) {
  node_ = node;
  attr_ = attribute;
  store_ = std::make_shared<PlugStore>(std::move(store));
}

MDataHandle MArrayDataBuilder::addElement(unsigned int index, MStatus* status) {
  if (!attr_) {
    setStatus(status, MS::kFailure);
    return MDataHandle();
  }
  // Indexing creates the element if it is missing and returns the existing one, value included, if
  // it is present. The handle points into this builder's store, so it must not be used after the
  // element is removed or the builder is destroyed or assigned to.
  PlugStore& e = store_->elementMap()[static_cast<int>(index)];
  setStatus(status, MS::kSuccess);
  return MDataHandle(node_, attr_, &e);
}

MArrayDataHandle MArrayDataBuilder::addElementArray(unsigned int index, MStatus* status) {
  MDataHandle h = addElement(index, status);
  return MArrayDataHandle(h);
}

MDataHandle MArrayDataBuilder::addLast(MStatus* status) {
  auto& m = store_->elementMap();
  // Continues after the last key instead of filling gaps: keys 0 and 4 give 5, and an empty array
  // starts at 0.
  unsigned int next = m.empty() ? 0u : static_cast<unsigned int>(m.rbegin()->first + 1);
  return addElement(next, status);
}

MStatus MArrayDataBuilder::removeElement(unsigned int index) {
  auto& m = store_->elementMap();
  return m.erase(static_cast<int>(index)) ? MS::kSuccess : MS::kFailure;
}

unsigned int MArrayDataBuilder::elementCount(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return store_->elements ? static_cast<unsigned int>(store_->elements->size()) : 0;
}

// Accepted for callers that reserve space; there is nothing to do because addElement() creates
// entries as needed.
MStatus MArrayDataBuilder::growArray(unsigned int) { return MS::kSuccess; }
MStatus MArrayDataBuilder::setGrowSize(unsigned int) { return MS::kSuccess; }
