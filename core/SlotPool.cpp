#include "core/SlotPool.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define THRONG_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define THRONG_POOL_ASAN 1
#endif
#endif

#if defined(THRONG_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#define THRONG_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define THRONG_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
#else
#define THRONG_POISON(at, bytes) ((void)(at), (void)(bytes))
#define THRONG_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#endif

namespace throng {
namespace {

size_t roundUp(size_t value, size_t to) {
  return (value + to - 1) / to * to;
}

#if defined(__linux__) && !defined(THRONG_POOL_ASAN)
#define THRONG_POOL_MAPS_LARGE_SLABS 1
#endif

// A slab of whole large pages is mapped afresh, on a large page's boundary, and the system is asked
// to back it with large pages (a hint: where it has none to give, the slab keeps small ones). Memory
// from the heap may have been touched before, and keep the small pages it has. Under the address
// sanitizer every slab comes from the heap, where its leak check looks for the slots' own pointers.
char* allocateSlab(size_t bytes, size_t alignment) {
#if defined(THRONG_POOL_MAPS_LARGE_SLABS)
  if (alignment == SlotPool::kLargePage) {
    const size_t span = bytes + alignment;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    char* raw = static_cast<char*>(mapped);
    char* begin = raw + (alignment - reinterpret_cast<uintptr_t>(raw) % alignment) % alignment;
    if (begin > raw) munmap(raw, static_cast<size_t>(begin - raw));
    char* tail = begin + bytes;
    if (tail < raw + span) munmap(tail, static_cast<size_t>(raw + span - tail));
    madvise(begin, bytes, MADV_HUGEPAGE);
    return begin;
  }
#endif
  return static_cast<char*>(::operator new(bytes, std::align_val_t(alignment)));
}

void releaseSlab(char* begin, size_t bytes, size_t alignment) {
#if defined(THRONG_POOL_MAPS_LARGE_SLABS)
  if (alignment == SlotPool::kLargePage) {
    munmap(begin, bytes);
    return;
  }
#endif
  (void)bytes;
  ::operator delete(begin, std::align_val_t(alignment));
}

// Whether a slab of `slots` slots of `slotSize` bytes fills whole large pages but for less than one
// slot.
bool fillsLargePages(size_t slotSize, size_t slots) {
  const size_t bytes = slotSize * slots;
  return roundUp(bytes, SlotPool::kLargePage) - bytes < slotSize;
}

// Every pool alive, for the sums over all pools: plain static storage, nothing made on the heap,
// so that a library holding pools can be unloaded without leaving anything behind.
std::mutex slotPoolRegistryLock;
constexpr size_t kRegisteredPoolsMax = 256;
SlotPool* slotPoolRegistry[kRegisteredPoolsMax];
size_t slotPoolRegistryCount = 0;

}  // namespace

SlotPool::SlotPool(size_t slotSize, size_t alignment, size_t slotsPerSlab)
    : slotSize_(roundUp(std::max(slotSize, sizeof(void*)), std::max(alignment, sizeof(void*)))),
      alignment_(std::max(alignment, sizeof(void*))),
      slotsPerSlab_(std::max<size_t>(slotsPerSlab, 1)),
      slabBytes_(fillsLargePages(slotSize_, slotsPerSlab_) ? roundUp(slotSize_ * slotsPerSlab_, kLargePage)
                                                            : slotSize_ * slotsPerSlab_),
      slabAlignment_(fillsLargePages(slotSize_, slotsPerSlab_) ? kLargePage : alignment_) {
  assert((alignment_ & (alignment_ - 1)) == 0);
  std::lock_guard<std::mutex> lock(slotPoolRegistryLock);
  if (slotPoolRegistryCount < kRegisteredPoolsMax) slotPoolRegistry[slotPoolRegistryCount++] = this;
}

SlotPool::~SlotPool() {
  {
    std::lock_guard<std::mutex> lock(slotPoolRegistryLock);
    SlotPool** end = slotPoolRegistry + slotPoolRegistryCount;
    slotPoolRegistryCount = static_cast<size_t>(std::remove(slotPoolRegistry, end, this) - slotPoolRegistry);
  }
  for (auto& entry : slabs_) freeSlab(entry.second.begin, entry.second.slots);
  trim();
}

size_t SlotPool::bytesOf(size_t slots) const {
  return slots == slotsPerSlab_ ? slabBytes_ : slotSize_ * slots;
}

size_t SlotPool::alignmentOf(size_t slots) const {
  return slots == slotsPerSlab_ ? slabAlignment_ : alignment_;
}

void SlotPool::freeSlab(char* begin, size_t slots) {
  const size_t bytes = bytesOf(slots);
  THRONG_UNPOISON(begin, bytes);
  releaseSlab(begin, bytes, alignmentOf(slots));
  mapped_ -= bytes;
  if (slots == slotsPerSlab_ && slabAlignment_ == kLargePage) largePageBytes_ -= bytes;
}

SlotPool::Slab& SlotPool::newSlab() {
  // A pool of large-page slabs starts small: slabs of a 32nd of the full one, then each as large
  // as all the pool holds, while that keeps the pool within a full slab's worth.
  size_t slots = slotsPerSlab_;
  if (slabAlignment_ == kLargePage) {
    size_t held = 0;
    for (const auto& entry : slabs_) held += entry.second.slots;
    const size_t small = std::max(std::max<size_t>(slotsPerSlab_ / 32, 1), held);
    if (held + small <= slotsPerSlab_) slots = small;
  }
  char* begin = nullptr;
  if (spare_ != nullptr && spareSlots_ >= slots) {
    begin = spare_;
    slots = spareSlots_;
  } else {
    if (spare_ != nullptr) freeSlab(spare_, spareSlots_);
    const size_t bytes = bytesOf(slots);
    begin = allocateSlab(bytes, alignmentOf(slots));
    mapped_ += bytes;
    if (slots == slotsPerSlab_ && slabAlignment_ == kLargePage) largePageBytes_ += bytes;
  }
  spare_ = nullptr;
  spareSlots_ = 0;
  THRONG_POISON(begin, bytesOf(slots));
  Slab& slab = slabs_[begin];
  slab.begin = begin;
  slab.slots = slots;
  slab.open = true;
  open_.push_back(&slab);
  return slab;
}

void SlotPool::dropSlab(std::map<const char*, Slab>::iterator slab) {
  open_.erase(std::remove(open_.begin(), open_.end(), &slab->second), open_.end());
  char* begin = slab->second.begin;
  const size_t slots = slab->second.slots;
  slabs_.erase(slab);
  if (spare_ == nullptr) {
    spare_ = begin;
    spareSlots_ = slots;
    THRONG_POISON(begin, bytesOf(slots));
    return;
  }
  freeSlab(begin, slots);
}

void SlotPool::trim() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_ == nullptr) return;
  freeSlab(spare_, spareSlots_);
  spare_ = nullptr;
  spareSlots_ = 0;
}

size_t SlotPool::mappedBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mapped_;
}

size_t SlotPool::largePageBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
#if defined(THRONG_POOL_MAPS_LARGE_SLABS)
  return largePageBytes_;
#else
  return 0;
#endif
}

size_t SlotPool::mappedBytesOfAllPools() {
  std::lock_guard<std::mutex> lock(slotPoolRegistryLock);
  size_t bytes = 0;
  for (size_t i = 0; i < slotPoolRegistryCount; ++i) bytes += slotPoolRegistry[i]->mappedBytes();
  return bytes;
}

size_t SlotPool::largePageBytesOfAllPools() {
  std::lock_guard<std::mutex> lock(slotPoolRegistryLock);
  size_t bytes = 0;
  for (size_t i = 0; i < slotPoolRegistryCount; ++i) bytes += slotPoolRegistry[i]->largePageBytes();
  return bytes;
}

void SlotPool::trimAllPools() {
  std::lock_guard<std::mutex> lock(slotPoolRegistryLock);
  for (size_t i = 0; i < slotPoolRegistryCount; ++i) slotPoolRegistry[i]->trim();
}

void* SlotPool::allocate() {
  std::lock_guard<std::mutex> lock(mutex_);
  while (!open_.empty() && !hasRoom(*open_.back())) {
    open_.back()->open = false;
    open_.pop_back();
  }
  Slab& slab = open_.empty() ? newSlab() : *open_.back();
  void* slot;
  if (slab.fresh < slab.slots) {
    slot = slab.begin + slotSize_ * slab.fresh++;
    THRONG_UNPOISON(slot, slotSize_);
  } else {
    slot = slab.freeList;
    THRONG_UNPOISON(slot, slotSize_);
    slab.freeList = *static_cast<void**>(slot);
  }
  ++slab.live;
  ++live_;
  return slot;
}

bool SlotPool::release(void* slot) {
  if (slot == nullptr) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = slabs_.upper_bound(static_cast<const char*>(slot));
  // A slot of no slab of this pool is left alone: it is not this pool's to reuse.
  if (found == slabs_.begin()) return false;
  --found;
  Slab& slab = found->second;
  if (static_cast<char*>(slot) >= slab.begin + slotSize_ * slab.slots) return false;
  --live_;
  if (--slab.live == 0) {
    dropSlab(found);
    // An empty pool holds no memory but the kept slab.
    if (slabs_.empty()) std::vector<Slab*>().swap(open_);
    return true;
  }
  *static_cast<void**>(slot) = slab.freeList;
  slab.freeList = slot;
  THRONG_POISON(slot, slotSize_);
  if (!slab.open) {
    slab.open = true;
    open_.push_back(&slab);
  }
  return true;
}

size_t SlotPool::slabCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slabs_.size();
}

size_t SlotPool::liveSlots() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_;
}

}  // namespace throng
