#pragma once
/// A node of the scene: its type, its name, its plug storage and its connections.

#include <maya/MObject.h>
#include <mayahost/Attribute.h>
#include <mayahost/NodeClass.h>
#include <mayahost/PlugRef.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MPxNode;

namespace mhost {

/// Storage of one attribute instance: a leaf value, compound children or array elements.
struct PlugStore {
  Value value;
  std::vector<PlugStore> children;
  std::unique_ptr<std::map<int, PlugStore>> elements;
  bool dirty = true;

  PlugStore() = default;
  PlugStore(PlugStore&&) noexcept = default;
  PlugStore& operator=(PlugStore&&) noexcept = default;
  PlugStore deepCopy() const;

  std::map<int, PlugStore>& elementMap() {
    if (!elements) elements = std::make_unique<std::map<int, PlugStore>>();
    return *elements;
  }
  void markDirtyTree();
  void markCleanTree();
  bool anyDirty() const;
};

/// The stores of a node's top-level attributes, by attribute index. As the host does, a node keeps
/// no storage for a plug that was never set, connected or computed: a store is made on its first
/// write (Node::store with `create`), and until then a read finds none and gives the attribute's
/// default, as a new store would (no value, dirty). Each store is made alone and never moved,
/// so a store found stays where it is while the node lives. Stores may be made by several threads
/// at once; the table grows (dynamic attributes) only while no other thread uses the node.
class StoreTable {
 public:
  StoreTable() = default;
  explicit StoreTable(size_t count) { grow(count); }
  ~StoreTable();
  StoreTable(const StoreTable&) = delete;
  StoreTable& operator=(const StoreTable&) = delete;

  size_t size() const { return size_; }
  /// The store at `i` (< size()), or null while none was made.
  PlugStore* find(size_t i) const { return slots_[i].load(std::memory_order_acquire); }
  /// The store at `i` (< size()), made when there is none.
  PlugStore* make(size_t i) {
    PlugStore* made = find(i);
    return made ? made : makeSlow(i);
  }
  /// Room for `count` stores, those held kept.
  void grow(size_t count);

 private:
  PlugStore* makeSlow(size_t i);

  std::unique_ptr<std::atomic<PlugStore*>[]> slots_;
  size_t size_ = 0;
};

/// A plain transform's component values (translate, rotate, scale, shear, rotate axis, the four
/// pivot vectors, rotate order: the attributes with a componentSlot) kept in one block beside
/// their stores, as the host keeps a transform's values in the node itself: composing the
/// transform then reads one block instead of a store per value. Made by the DAG layer's first
/// read of a transform that no connection feeds and no plug-in computes. While a node keeps it,
/// the block is where Scene::setValue writes a component: the leaf stores behind it are brought
/// up to date (Node::syncComponents) when anything asks for them (see Node::topStore), and before
/// the block is dropped (a connection to the node, a copy of its stores).
struct alignas(64) TransformComponents {
  static constexpr int kCount = 28;
  /// Translate, rotate, scale, shear and rotate axis take slots 0 to 14 and the rotate order 15:
  /// what every read of the transformation needs fills the block's first two cache lines. The
  /// four pivots follow, read only where the node has a pivot (Node::componentPivots).
  static constexpr int kRotateOrderSlot = 15;
  static constexpr int kFirstPivotSlot = 16;
  /// The attribute of each slot (set by the DAG layer with the slots).
  static Attribute* attributes[kCount];
  double values[kCount] = {};
};

class Node;

struct Connection {
  PlugRef source;
  PlugRef destination;
  unsigned long long serial = 0;  ///< creation order
};

class Node final : public Object {
 public:
  Node(NodeClass* cls, std::string name);
  ~Node() override;

  MFn::Type apiType() const override;
  bool hasFn(MFn::Type type) const override;
  bool isAlive() const override { return alive_; }
  Node* asNode() override { return this; }

  NodeClass* cls() const { return cls_; }
  const std::string& name() const { return name_; }
  void setNameRaw(const std::string& name) { name_ = name; }
  MPxNode* user() const { return user_; }
  void setUser(MPxNode* user) { user_ = user; }
  unsigned long long serial() const { return serial_; }
  void setSerial(unsigned long long s) { serial_ = s; }

  /// Attribute by long or short name: the type's, then this node's dynamic ones.
  Attribute* findAttribute(std::string_view name) const;
  int attributeCount() const;
  Attribute* attributeAt(int i) const;
  const std::vector<AttributePtr>& dynamicAttributes() const;
  MStatus addDynamicAttribute(const AttributePtr& attribute);
  /// Takes the attribute off the node. Its record lives on with the node's, so that plugs still
  /// naming it stay safe to ask.
  MStatus removeDynamicAttribute(Attribute* attribute);
  /// True when the attribute is the type's (inherited ones included) or one of this node's
  /// dynamic attributes, present or removed: the node record keeps it alive.
  bool owns(const Attribute* attribute) const {
    if (!attribute) return false;
    if (attribute->dynamicOwner) return attribute->dynamicOwner == this;
    if (attribute->index >= 0 && attribute->index < cls_->attributeCount() &&
        cls_->attributes[static_cast<size_t>(attribute->index)].get() == attribute)
      return true;
    return ownsRemoved(attribute);
  }
  bool isOutput(const Attribute* attribute) const {
    if (!attribute || attribute->dynamicOwner) return false;
    const size_t i = static_cast<size_t>(attribute->index);
    return i < cls_->isOutput.size() && cls_->isOutput[i];
  }
  const std::vector<Attribute*>& dirtyTargets(const Attribute* attribute) const;

  /// Store of a plug; null when it does not exist and `create` is false.
  PlugStore* store(const Attribute* attr, const Indices& indices, bool create) {
    // A top-level attribute that is no array is its own store: the common case, kept in line.
    if (attr && !attr->parent && !attr->array) return topStore(attr, create);
    return storeOnPath(attr, indices, create);
  }
  /// Store of a top-level attribute of this node; null when the attribute is not the node's, or
  /// when its store was never made and `create` is false.
  PlugStore* topStore(const Attribute* attr, bool create = false) {
    if (!attr || attr->index < 0) return nullptr;
    // Every reader and writer of a store comes here first: one that holds a component written
    // only to the kept block is brought up to date before it is seen, and one that a component
    // dirties may be cleaned by whoever asked.
    if ((storeWatch_.load(std::memory_order_acquire) & attr->storeWatch) != 0) noticeStoreUse(attr);
    const size_t i = static_cast<size_t>(attr->index);
    size_t slot;
    if (attr->dynamicOwner) {
      // Dynamic attributes take the slots after the type's, by index.
      if (attr->dynamicOwner != this) return nullptr;
      slot = cls_->storeCount + (i - cls_->attributes.size());
      if (slot >= stores_.size()) return nullptr;
    } else {
      if (i >= cls_->storeSlots.size() || cls_->storeSlots[i] < 0) return nullptr;
      slot = static_cast<size_t>(cls_->storeSlots[i]);
    }
    return create ? stores_.make(slot) : stores_.find(slot);
  }
  /// Calls fn for every existing store that the plug pattern names (-1 before the last array
  /// level stands for every element).
  template <class Fn>
  void forEachStore(const Attribute* attr, const Indices& indices, Fn&& fn);

  std::vector<Connection*>& incoming() { return incoming_; }
  std::vector<Connection*>& outgoing() { return outgoing_; }

  // DAG links (the host's DAG layer owns their meaning, and keeps firstParent() with them).
  std::vector<Node*>& parents() { return parents_; }
  /// parents().front(), or null: kept beside the node's flags, so that asking for a node's parent
  /// reads no further memory than asking whether it lives.
  Node* firstParent() const { return firstParent_; }
  void setFirstParent(Node* parent) { firstParent_ = parent; }
  std::vector<Node*>& children() { return children_; }

  std::unique_ptr<TransformComponents> components;
  /// Writes a component to the kept block only (the node keeps one): its store, which will hold
  /// the number as a set value (clean), is written when it is next asked for.
  void writeComponent(int slot, double value) {
    setComponent(slot, value);
    staleComponents_ |= std::uint32_t{1} << slot;
    storeWatch_.fetch_or(Attribute::kHoldsComponent, std::memory_order_relaxed);
  }
  /// Writes a component to the kept block (the node keeps one).
  void setComponent(int slot, double value) {
    components->values[slot] = value;
    if (slot >= TransformComponents::kFirstPivotSlot && (value != 0.0 || std::signbit(value))) componentPivots_ = true;
  }
  /// False while every pivot slot of the kept block holds +0.0 (may stay true after they are zeroed
  /// again): reads of the transformation then leave the pivots' cache lines alone.
  bool componentPivots() const { return componentPivots_; }
  /// Keeps `block` as the node's components.
  void keepComponents(const TransformComponents& block);
  /// Writes every component that only the kept block holds into its store.
  void syncComponents();
  /// Forgets the kept block, its values written to the stores first.
  void dropComponents() {
    if (staleComponents_ != 0) syncComponents();
    components.reset();
  }
  /// Slots whose store lags behind the kept block (bit per componentSlot).
  std::uint32_t staleComponents() const { return staleComponents_; }

  /// The dirty targets of a component (Node::dirtyTargets of a componentSlot attribute) while every
  /// one of their stores is known dirty, each whole, since a component's change dirtied them and
  /// no one asked for any of them since (they are marked kComponentTarget): another change then
  /// finds them dirty and tells no one, and Scene::setValue need not visit them. Null otherwise.
  const std::vector<Attribute*>* componentTargetsDirty() const { return componentTargetsDirty_; }
  void setComponentTargetsDirty(const std::vector<Attribute*>* targets) {
    componentTargetsDirty_ = targets;
    storeWatch_.fetch_or(Attribute::kComponentTarget, std::memory_order_relaxed);
  }

  bool doNotWrite = false;
  bool locked = false;
  bool fromReferencedFile = false;
  bool isDefaultNode = false;

  void kill() { alive_ = false; }
  void destroyUser();

 private:
  PlugStore* storeOnPath(const Attribute* attr, const Indices& indices, bool create);
  void noticeStoreUse(const Attribute* attr);
  bool ownsRemoved(const Attribute* attribute) const;

  NodeClass* cls_;
  std::shared_ptr<const NodeClass> keepClass_;  ///< the type outlives its node records
  std::string name_;
  MPxNode* user_ = nullptr;
  unsigned long long serial_ = 0;
  bool alive_ = true;
  /// fnAncestry() of the type and its bases, OR-ed; fnKinds_ false where it could not be made
  /// (hasFn then walks the kinds).
  bool fnKinds_ = false;
  std::uint64_t fnBits_ = 0;
  Node* firstParent_ = nullptr;
  std::uint32_t staleComponents_ = 0;
  bool componentPivots_ = false;
  /// Attribute::StoreWatch bits of what topStore must notice on this node. Threads may read
  /// stores of a node at once (after the main thread wrote it): the first to notice does it under
  /// a lock, and clears the bit after it.
  std::atomic<unsigned char> storeWatch_{0};
  const std::vector<Attribute*>* componentTargetsDirty_ = nullptr;
  /// The type's top-level attributes' stores (NodeClass::storeSlots), then the dynamic
  /// attributes' by index.
  StoreTable stores_;
  /// The node's own attributes, made with the first: most nodes have none.
  struct DynamicAttributes {
    std::vector<AttributePtr> present;
    NameTable names;
    std::vector<AttributePtr> removed;  ///< taken off, kept for plugs naming them
  };
  std::unique_ptr<DynamicAttributes> dynamic_;
  std::vector<Connection*> incoming_;
  std::vector<Connection*> outgoing_;
  std::vector<Node*> parents_;
  std::vector<Node*> children_;
};

using NodePtr = std::shared_ptr<Node>;

/// The node behind an MObject, or null (also for a deleted node).
inline Node* nodeOf(const MObject& object) {
  Object* o = mhost::objectOf(object);
  Node* node = o ? o->asNode() : nullptr;
  return node && node->isAlive() ? node : nullptr;
}

/// What a plug of `attribute` on `node` holds to keep the attribute alive: nothing of its own (a
/// pointer that owns nothing) when the attribute is one of the node's, which the node record
/// keeps alive as long as it lives; else a share of the attribute.
inline std::shared_ptr<Object> attributeHold(const Node* node, Attribute* attribute) {
  if (node && node->owns(attribute)) return std::shared_ptr<Object>(std::shared_ptr<Object>(), attribute);
  return attribute->shared_from_this();
}

template <class Fn>
void Node::forEachStore(const Attribute* attr, const Indices& indices, Fn&& fn) {
  PlugStore* top = topStore(attr->path.front());
  if (!top) return;
  // Depth-first over the path, expanding unspecified indices of inner array levels.
  struct Walker {
    const Attribute* target;
    const Indices& idx;
    Fn& fn;
    void walk(PlugStore* s, size_t level, int arrayLevel) {
      const Attribute* a = target->path[level];
      if (a->array) {
        int want = arrayLevel < idx.size() ? idx[arrayLevel] : -1;
        bool last = a == target;
        if (want < 0 && last) {
          fn(*s);
          return;
        }
        if (!s->elements) return;
        if (want >= 0) {
          auto it = s->elements->find(want);
          if (it == s->elements->end()) return;
          descend(&it->second, level, arrayLevel + 1);
        } else {
          for (auto& e : *s->elements) descend(&e.second, level, arrayLevel + 1);
        }
        return;
      }
      descend(s, level, arrayLevel);
    }
    void descend(PlugStore* s, size_t level, int arrayLevel) {
      if (target->path[level] == target) {
        fn(*s);
        return;
      }
      const Attribute* next = target->path[level + 1];
      if (s->children.size() <= static_cast<size_t>(next->childPosition)) return;
      walk(&s->children[static_cast<size_t>(next->childPosition)], level + 1, arrayLevel);
    }
  };
  Walker w{attr, indices, fn};
  w.walk(top, 0, 0);
}

}  // namespace mhost
