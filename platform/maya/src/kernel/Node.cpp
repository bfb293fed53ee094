/*
 * Keeps the live state of one node: a table of store trees, one per top-level attribute, with
 * values, dirty flags, compound children and array elements. A look-up takes an attribute's path,
 * gets the top store from the table and walks down by child position and element index. The
 * class's tables size and steer this, so the class must be finalized first. Transform numbers may
 * run ahead of their stores in a separate block, and flags in storeWatch_ have them written back
 * when a store is asked for.
 */
#include <mayahost/Node.h>

#include <mutex>

#include <maya/MObject.h>
#include <maya/MPxNode.h>

#include <algorithm>
#include <cassert>

namespace mhost {

PlugStore PlugStore::deepCopy() const {
  PlugStore out;
  out.value = value;
  out.dirty = dirty;
  out.children.reserve(children.size());
  for (const PlugStore& c : children) out.children.push_back(c.deepCopy());
  if (elements) {
    for (const auto& e : *elements) out.elementMap().emplace(e.first, e.second.deepCopy());
  }
  return out;
}

void PlugStore::markDirtyTree() {
  dirty = true;
  for (PlugStore& c : children) c.markDirtyTree();
  if (elements) {
    for (auto& e : *elements) e.second.markDirtyTree();
  }
}

void PlugStore::markCleanTree() {
  dirty = false;
  for (PlugStore& c : children) c.markCleanTree();
  if (elements) {
    for (auto& e : *elements) e.second.markCleanTree();
  }
}

bool PlugStore::anyDirty() const {
  if (dirty) return true;
  for (const PlugStore& c : children) {
    if (c.anyDirty()) return true;
  }
  if (elements) {
    for (const auto& e : *elements) {
      if (e.second.anyDirty()) return true;
    }
  }
  return false;
}

// A negative index in the other plug stands for the whole array: with one array level, index 3 is
// within -1, but -1 is not within 3.
bool PlugRef::within(const PlugRef& other) const {
  if (node != other.node || !attr || !other.attr) return false;
  if (attr != other.attr && !other.attr->isAncestorOf(attr)) return false;
  // Indices agree on every array level that both name.
  int shared = std::min(indices.size(), other.indices.size());
  for (int i = 0; i < shared; ++i) {
    if (other.indices[i] >= 0 && indices[i] != other.indices[i]) return false;
  }
  return true;
}

bool PlugRef::fullyIndexed() const {
  if (!attr) return false;
  if (indices.size() < attr->arrayDepth) return false;
  for (int i = 0; i < attr->arrayDepth; ++i) {
    if (indices[i] < 0) return false;
  }
  return true;
}

StoreTable::~StoreTable() {
  for (size_t i = 0; i < size_; ++i) delete slots_[i].load(std::memory_order_relaxed);
}

// Moves the pointers, not the stores, so a PlugStore keeps its address while the table grows. The
// slot array itself is swapped without synchronization: no other thread may use the table during
// the call.
void StoreTable::grow(size_t count) {
  if (count <= size_) return;
  std::unique_ptr<std::atomic<PlugStore*>[]> slots(new std::atomic<PlugStore*>[count]);
  for (size_t i = 0; i < count; ++i)
    slots[i].store(i < size_ ? slots_[i].load(std::memory_order_relaxed) : nullptr, std::memory_order_relaxed);
  slots_ = std::move(slots);
  size_ = count;
}

// Racing threads each build a store, but one exchange on the empty slot decides; the loser's is
// freed by its unique_ptr, the winner's now belongs to the table.
PlugStore* StoreTable::makeSlow(size_t i) {
  auto made = std::make_unique<PlugStore>();
  PlugStore* expected = nullptr;
  // Another thread may have made it meanwhile: its store is the one.
  if (!slots_[i].compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) return expected;
  return made.release();
}

// The locked weak pointer keeps a class owned by a shared_ptr alive as long as the node, even
// after the registry has let it go.
Node::Node(NodeClass* cls, std::string name)
    : cls_(cls), keepClass_(cls->weak_from_this().lock()), name_(std::move(name)), stores_(cls->storeCount) {
  assert(cls_->storeSlots.size() == cls_->attributes.size() && "a node of a type not finalized");
  // Merges the kinds of the class and its bases into one bit set for hasFn. If fnAncestry fails
  // for one, hasFn walks the class chain instead.
  fnKinds_ = true;
  for (const NodeClass* c = cls_; c && fnKinds_; c = c->base) {
    std::uint64_t bits = 0;
    fnKinds_ = fnAncestry(c->fnType, &bits);
    fnBits_ |= bits;
  }
}

Node::~Node() { destroyUser(); }

Attribute* TransformComponents::attributes[TransformComponents::kCount] = {};

void Node::noticeStoreUse(const Attribute* attr) {
  // Recursive: bringing the stores up to date asks for them through topStore again.
  static std::recursive_mutex lock;
  std::lock_guard<std::recursive_mutex> hold(lock);
  const unsigned char seen = storeWatch_.load(std::memory_order_relaxed) & attr->storeWatch;
  // Once such a store is handed out, the note that all targets are dirty no longer holds, and the
  // next component write spreads in full.
  if (seen & Attribute::kComponentTarget) {
    // Whoever asked may clean it.
    componentTargetsDirty_ = nullptr;
    storeWatch_.fetch_and(static_cast<unsigned char>(~Attribute::kComponentTarget), std::memory_order_release);
  }
  if (seen & Attribute::kHoldsComponent) syncComponents();
}

void Node::keepComponents(const TransformComponents& block) {
  components = std::make_unique<TransformComponents>(block);
  componentPivots_ = false;
  for (int slot = TransformComponents::kFirstPivotSlot; slot < TransformComponents::kCount; ++slot)
    setComponent(slot, block.values[slot]);
}

// Each bit in staleComponents_ marks a slot whose number in the block is newer than its store. For
// binary 101 the loop writes slots 0 and 2 and ends when the shift leaves zero.
void Node::syncComponents() {
  std::uint32_t stale = staleComponents_;
  // Done already, or being done by this very call further out (the stores below are asked for
  // through topStore): the bit stays until that call has written them all.
  if (stale == 0) return;
  staleComponents_ = 0;
  // Runs on each way out from here, so the watch bit is cleared after the last store is written
  // and also when no block is kept.
  struct Publish {
    std::atomic<unsigned char>& watch;
    ~Publish() { watch.fetch_and(static_cast<unsigned char>(~Attribute::kHoldsComponent), std::memory_order_release); }
  } publish{storeWatch_};
  if (!components) return;
  for (int slot = 0; stale != 0; ++slot, stale >>= 1) {
    if ((stale & 1U) == 0) continue;
    const Attribute* attr = TransformComponents::attributes[slot];
    // Components are no arrays and lie below none: their stores need no indices.
    PlugStore* s = attr ? store(attr, Indices(), true) : nullptr;
    if (!s) continue;
    s->value = components->values[slot];
    s->dirty = false;
  }
}

// The pointer is cleared before the delete, so code run by the destructor finds no user object
// here, and a second call, as from ~Node after deleteNode, deletes null.
void Node::destroyUser() {
  MPxNode* user = user_;
  user_ = nullptr;
  delete user;
}

MFn::Type Node::apiType() const { return cls_->fnType; }

bool Node::hasFn(MFn::Type type) const {
  // Asked on every function set attached to a node, and many times per node by the DAG layer.
  if (type == MFn::kDependencyNode) return true;
  if (type == MFn::kInvalid) return false;
  if (fnKinds_) {
    const int bit = fnAncestorBit(type);
    if (bit >= 0) return ((fnBits_ >> bit) & 1U) != 0;
    // A kind nothing lies below is only what the type or one of its bases is made as.
    for (const NodeClass* c = cls_; c; c = c->base) {
      if (c->fnType == type) return true;
    }
    return false;
  }
  if (fnIsA(cls_->fnType, type)) return true;
  // Plug-in types are also what their base is (a plug-in transform is a transform).
  for (const NodeClass* c = cls_->base; c; c = c->base) {
    if (fnIsA(c->fnType, type)) return true;
  }
  return false;
}

Attribute* Node::findAttribute(std::string_view name) const {
  const std::uint64_t hash = nameHash(name);
  if (Attribute* a = cls_->find(name, hash)) return a;
  return dynamic_ ? dynamic_->names.find(name, hash) : nullptr;
}

const std::vector<AttributePtr>& Node::dynamicAttributes() const {
  static const std::vector<AttributePtr> none;
  return dynamic_ ? dynamic_->present : none;
}

int Node::attributeCount() const { return cls_->attributeCount() + static_cast<int>(dynamicAttributes().size()); }

// The number is a position, not Attribute::index: with 10 class attributes, 12 gives the third
// dynamic one still present. Removing one shifts the positions after it, while the indices stay.
Attribute* Node::attributeAt(int i) const {
  if (i < 0) return nullptr;
  if (i < cls_->attributeCount()) return cls_->attributes[static_cast<size_t>(i)].get();
  size_t d = static_cast<size_t>(i - cls_->attributeCount());
  const std::vector<AttributePtr>& present = dynamicAttributes();
  return d < present.size() ? present[d].get() : nullptr;
}

// An index of 0 or more means the attribute already belongs to a class or node. All names in the
// tree are checked before anything is changed, so a refusal leaves the node as it was.
MStatus Node::addDynamicAttribute(const AttributePtr& attribute) {
  if (!attribute || attribute->index >= 0) return MS::kInvalidParameter;
  std::vector<Attribute*> all{attribute.get()};
  for (size_t i = 0; i < all.size(); ++i) {
    for (auto& c : all[i]->children) all.push_back(c.get());
  }
  for (Attribute* a : all) {
    if (findAttribute(a->longName) || (!a->shortName.empty() && findAttribute(a->shortName))) return MS::kFailure;
  }
  // Dynamic attributes get indices past every index used so far, never reused; their stores
  // follow the type's in the same order.
  if (!dynamic_) dynamic_ = std::make_unique<DynamicAttributes>();
  // With 40 class attributes, 25 class stores and 28 stores in all, three indices were used
  // before, so the next is 43.
  int next = static_cast<int>(cls_->attributes.size() + (stores_.size() - cls_->storeCount));
  std::vector<Attribute*> added;
  std::vector<AttributePtr> owned{attribute};
  for (size_t i = 0; i < owned.size(); ++i) {
    for (auto& c : owned[i]->children) owned.push_back(c);
  }
  for (const AttributePtr& a : owned) {
    a->dynamicOwner = this;
    a->index = next++;
    dynamic_->present.push_back(a);
    // The first attribute to take a name keeps it, as a search in adding order would find.
    dynamic_->names.set(a->longName, a.get(), false);
    if (!a->shortName.empty()) dynamic_->names.set(a->shortName, a.get(), false);
  }
  attribute->rebuildPath();
  stores_.grow(cls_->storeCount + (static_cast<size_t>(next) - cls_->attributes.size()));
  return MS::kSuccess;
}

MStatus Node::removeDynamicAttribute(Attribute* attribute) {
  if (!attribute || attribute->dynamicOwner != this || attribute->parent) return MS::kFailure;
  std::vector<Attribute*> doomed{attribute};
  for (size_t i = 0; i < doomed.size(); ++i) {
    for (auto& c : doomed[i]->children) doomed.push_back(c.get());
  }
  // The value is emptied in place, before the index is reset below. The slot stays, so the stores
  // of later attributes do not move.
  if (PlugStore* store = topStore(attribute)) *store = PlugStore();
  std::vector<AttributePtr>& present = dynamic_->present;
  auto kept = std::stable_partition(present.begin(), present.end(), [&](const AttributePtr& a) {
    return std::find(doomed.begin(), doomed.end(), a.get()) == doomed.end();
  });
  // The removed list keeps the attributes alive as long as the node, so that an old raw pointer
  // can still be recognised by ownsRemoved.
  dynamic_->removed.insert(dynamic_->removed.end(), kept, present.end());
  present.erase(kept, present.end());
  dynamic_->names.eraseAttributes(doomed);
  for (Attribute* a : doomed) {
    a->dynamicOwner = nullptr;
    a->index = -1;
  }
  return MS::kSuccess;
}

bool Node::ownsRemoved(const Attribute* attribute) const {
  if (!dynamic_) return false;
  for (const AttributePtr& a : dynamic_->removed) {
    if (a.get() == attribute) return true;
  }
  return false;
}

const std::vector<Attribute*>& Node::dirtyTargets(const Attribute* attribute) const {
  static const std::vector<Attribute*> none;
  if (!attribute || attribute->dynamicOwner) return none;
  size_t i = static_cast<size_t>(attribute->index);
  return i < cls_->dirtyTargets.size() ? cls_->dirtyTargets[i] : none;
}

// indices holds one number per array on the path, outermost first. For an array a with a child
// array c, indices 4 and 2 lead through element 4 of a to element 2 of c. With 4 alone, asking for
// c gives its array store; without an index for a, the walk ends in null.
PlugStore* Node::storeOnPath(const Attribute* attr, const Indices& indices, bool create) {
  if (!attr || attr->path.empty()) return nullptr;
  PlugStore* s = topStore(attr->path.front(), create);
  if (!s) return nullptr;
  int arrayLevel = 0;
  for (size_t level = 0; level < attr->path.size(); ++level) {
    const Attribute* a = attr->path[level];
    if (level > 0) {
      const Attribute* parent = a->parent;
      if (s->children.size() < parent->children.size()) {
        if (!create) return nullptr;
        // The compound gets all its children at once. Growing the vector can move sibling stores,
        // so older pointers to them may no longer hold.
        s->children.resize(parent->children.size());
      }
      s = &s->children[static_cast<size_t>(a->childPosition)];
    }
    if (a->array) {
      int want = arrayLevel < indices.size() ? indices[arrayLevel] : -1;
      ++arrayLevel;
      if (want < 0) {
        if (a == attr) return s;  // the array plug itself
        return nullptr;
      }
      if (!s->elements || s->elements->find(want) == s->elements->end()) {
        if (!create) return nullptr;
        // A new element starts dirty, so that a first read of it computes or pulls a value.
        PlugStore& e = s->elementMap()[want];
        e.dirty = true;
        s = &e;
      } else {
        s = &s->elements->at(want);
      }
    }
  }
  return s;
}


}  // namespace mhost
