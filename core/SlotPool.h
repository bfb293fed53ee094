#pragma once
/// A pool of equal, aligned slots for a record that a crowd holds by the hundred thousand (an
/// agent's bones): records made one after another sit next to one another in slabs of their own,
/// each starting at its alignment, instead of between whatever else the heap holds. A loop over a
/// crowd's records then reads few, predictable cache lines.
///
/// Slots are handed out from the slab last used while it has room (a new slab's in address order),
/// and a slab goes back to the system once its last slot is released, so that a pool whose slots
/// are all released holds no memory. Thread-safe. Under the address sanitizer a released slot is
/// poisoned until it is handed out again.

#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

namespace throng {

class SlotPool {
 public:
  /// Slots of `slotSize` bytes (rounded up to `alignment`, a power of two of at least the size of
  /// a pointer), `slotsPerSlab` to a slab.
  SlotPool(size_t slotSize, size_t alignment, size_t slotsPerSlab = 256);
  ~SlotPool();
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  /// A slot; throws std::bad_alloc when the system has no memory for a new slab.
  void* allocate();
  /// Gives back a slot of this pool. Null is ignored; a slot of no slab of this pool is left alone
  /// and gives false.
  bool release(void* slot);

  size_t slotSize() const { return slotSize_; }
  /// Slabs held, and slots handed out and not released.
  size_t slabCount() const;
  size_t liveSlots() const;

 private:
  struct Slab {
    char* begin = nullptr;
    size_t live = 0;           ///< slots handed out
    size_t fresh = 0;          ///< slots never handed out start at this index
    void* freeList = nullptr;  ///< released slots, each holding the next one's address
    bool open = false;         ///< in open_
  };

  bool hasRoom(const Slab& slab) const { return slab.freeList != nullptr || slab.fresh < slotsPerSlab_; }
  Slab& newSlab();
  void dropSlab(std::map<const char*, Slab>::iterator slab);

  const size_t slotSize_;
  const size_t alignment_;
  const size_t slotsPerSlab_;
  mutable std::mutex mutex_;
  std::map<const char*, Slab> slabs_;  ///< by their first byte
  std::vector<Slab*> open_;            ///< slabs that may have room, the one to use last
  size_t live_ = 0;
};

}  // namespace throng
