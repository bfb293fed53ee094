#pragma once
/// A pool of equal, aligned slots for a record that a crowd holds by the hundred thousand (an
/// agent's bones): records made one after another sit next to one another in slabs of their own,
/// each starting at its alignment, instead of between whatever else the heap holds. A loop over a
/// crowd's records then reads few, predictable cache lines.
///
/// Slots are handed out from the slab last used while it has room (a new slab's in address order),
/// and a slab goes back to the system once its last slot is released, but for one emptied slab the
/// pool keeps for its next new slab: a crowd built one agent at a time (each agent's records made
/// and released in turn) then maps no slab per agent. trim() gives that one back too. A slab that
/// fills whole large pages but for less than a slot (slotsPerLargePage() slots, say) is mapped as
/// those pages, on a large page's boundary, and asks the system for large pages: a crowd's
/// records, read every step, then take few of the processor's address translations. Such a pool
/// starts small, so that a few records do not hold a large page: its first slabs come from the
/// heap, a 32nd of the full slab and then each as large as all the pool holds, as long as the pool
/// then holds no more than a full slab's worth; from then on every new slab is a full one. Thread-safe. Under the address
/// sanitizer a released slot is poisoned until it is handed out again.

#include <cstddef>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace throng {

class SlotPool {
 public:
  /// The size of a large page of the system's memory.
  static constexpr size_t kLargePage = size_t{2} << 20;

  /// Slots of `slotSize` bytes (rounded up to `alignment`, a power of two of at least the size of
  /// a pointer), `slotsPerSlab` to a slab.
  SlotPool(size_t slotSize, size_t alignment, size_t slotsPerSlab = 256);
  ~SlotPool();
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  /// The slots of a slab that fills one large page.
  static constexpr size_t slotsPerLargePage(size_t slotSize, size_t alignment) {
    const size_t align = alignment > sizeof(void*) ? alignment : sizeof(void*);
    const size_t size = slotSize > sizeof(void*) ? slotSize : sizeof(void*);
    const size_t slot = (size + align - 1) / align * align;
    return kLargePage / slot > 0 ? kLargePage / slot : 1;
  }

  /// A slot; throws std::bad_alloc when the system has no memory for a new slab.
  void* allocate();
  /// Gives back a slot of this pool. Null is ignored; a slot of no slab of this pool is left alone
  /// and gives false.
  bool release(void* slot);

  size_t slotSize() const { return slotSize_; }
  /// Where each slab starts: a large page's boundary for slabs of whole large pages, else the
  /// slots' alignment.
  size_t slabAlignment() const { return slabAlignment_; }
  /// Slabs held, and slots handed out and not released.
  size_t slabCount() const;
  size_t liveSlots() const;
  /// The bytes of the slabs held, the kept empty one included.
  size_t mappedBytes() const;
  /// The part of mappedBytes() mapped as large pages apart from the heap (a count of the heap's
  /// use leaves it out; the rest of the slabs are in it).
  size_t largePageBytes() const;
  /// Gives the kept empty slab back to the system.
  void trim();
  /// mappedBytes() summed over every pool alive in the process (the first 256 made).
  static size_t mappedBytesOfAllPools();
  /// largePageBytes() summed over every pool alive in the process.
  static size_t largePageBytesOfAllPools();
  /// trim() on every pool alive in the process.
  static void trimAllPools();

 private:
  struct Slab {
    char* begin = nullptr;
    size_t slots = 0;          ///< slotsPerSlab_, or fewer for a first small slab
    size_t live = 0;           ///< slots handed out
    size_t fresh = 0;          ///< slots never handed out start at this index
    void* freeList = nullptr;  ///< released slots, each holding the next one's address
    bool open = false;         ///< in open_
  };

  bool hasRoom(const Slab& slab) const { return slab.freeList != nullptr || slab.fresh < slab.slots; }
  /// The bytes and the alignment of a slab of `slots` slots.
  size_t bytesOf(size_t slots) const;
  size_t alignmentOf(size_t slots) const;
  Slab& newSlab();
  void dropSlab(std::map<const char*, Slab>::iterator slab);
  void freeSlab(char* begin, size_t slots);

  const size_t slotSize_;
  const size_t alignment_;
  const size_t slotsPerSlab_;
  const size_t slabBytes_;
  const size_t slabAlignment_;
  mutable std::mutex mutex_;
  std::map<const char*, Slab> slabs_;  ///< by their first byte
  std::vector<Slab*> open_;            ///< slabs that may have room, the one to use last
  char* spare_ = nullptr;              ///< an emptied slab kept for the next new one
  size_t spareSlots_ = 0;
  size_t live_ = 0;
  size_t mapped_ = 0;          ///< bytes of the slabs held, the spare included
  size_t largePageBytes_ = 0;  ///< of which full slabs of large pages
};

/// The pool of T's records, `Slots` to a slab: made once, in static storage, and never destroyed
/// (a record may outlive every other static of the program). While no record is alive it holds no
/// memory.
template <typename T, size_t Slots = 256>
SlotPool& recordPool() {
  alignas(SlotPool) static unsigned char storage[sizeof(SlotPool)];
  static SlotPool* const pool = new (storage) SlotPool(sizeof(T), alignof(T), Slots);
  return *pool;
}

/// What T's class-level operator new and delete call: T's records from recordPool<T, Slots>(), a
/// larger record (of a type derived from T) from the ordinary heap.
template <typename T, size_t Slots = 256>
void* allocatePooled(size_t size) {
  if (size != sizeof(T)) return ::operator new(size, std::align_val_t(alignof(T)));
  return recordPool<T, Slots>().allocate();
}

template <typename T, size_t Slots = 256>
void releasePooled(void* record, size_t size) {
  if (size != sizeof(T)) {
    ::operator delete(record, std::align_val_t(alignof(T)));
    return;
  }
  recordPool<T, Slots>().release(record);
}

}  // namespace throng
