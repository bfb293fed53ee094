#include "core/SlotPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace throng {
namespace {

uintptr_t address(const void* at) {
  return reinterpret_cast<uintptr_t>(at);
}

TEST(SlotPool, SlotsMadeInTurnLieNextToOneAnotherEachAtItsAlignment) {
  // 400 bytes at 64 take 448-byte slots.
  SlotPool pool(400, 64, 8);
  EXPECT_EQ(pool.slotSize(), 448u);
  std::vector<void*> slots;
  for (int i = 0; i < 20; ++i) slots.push_back(pool.allocate());
  EXPECT_EQ(pool.slabCount(), 3u);
  EXPECT_EQ(pool.liveSlots(), 20u);
  for (size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(address(slots[i]) % 64, 0u) << i;
    std::memset(slots[i], static_cast<int>(i), 448);  // the whole slot is the caller's
    if (i % 8 != 0) {
      EXPECT_EQ(address(slots[i]), address(slots[i - 1]) + 448) << i;
    }
  }
  for (size_t i = 0; i < slots.size(); ++i)
    EXPECT_EQ(static_cast<unsigned char*>(slots[i])[447], static_cast<unsigned char>(i))
        << "slots overlap at " << i;
  for (void* slot : slots) pool.release(slot);
  EXPECT_EQ(pool.liveSlots(), 0u);
}

TEST(SlotPool, ReleasedSlotsAreHandedOutAgainAndEmptySlabsGoBackButOne) {
  SlotPool pool(32, 16, 4);
  std::vector<void*> first(4), second(4);
  for (void*& slot : first) slot = pool.allocate();
  for (void*& slot : second) slot = pool.allocate();
  ASSERT_EQ(pool.slabCount(), 2u);

  // A slot released in a full slab is the next one handed out.
  pool.release(first[2]);
  EXPECT_EQ(pool.allocate(), first[2]);

  // The first slab to empty is kept for the next new one; the next goes back.
  const size_t slab = 4 * 32;
  EXPECT_EQ(pool.mappedBytes(), 2 * slab);
  for (void* slot : second) pool.release(slot);
  EXPECT_EQ(pool.slabCount(), 1u);
  EXPECT_EQ(pool.mappedBytes(), 2 * slab);
  EXPECT_TRUE(pool.release(nullptr));
  int elsewhere = 0;
  EXPECT_FALSE(pool.release(&elsewhere)) << "not the pool's";
  for (void* slot : first) pool.release(slot);
  EXPECT_EQ(pool.slabCount(), 0u);
  EXPECT_EQ(pool.liveSlots(), 0u);
  EXPECT_EQ(pool.mappedBytes(), slab);
  EXPECT_GE(SlotPool::mappedBytesOfAllPools(), slab);

  // Built and released one at a time, records reuse the kept slab from its start.
  for (int i = 0; i < 3; ++i) {
    void* again = pool.allocate();
    EXPECT_EQ(again, second[0]);
    EXPECT_EQ(pool.slabCount(), 1u);
    EXPECT_EQ(pool.mappedBytes(), slab);
    pool.release(again);
  }
  pool.trim();
  EXPECT_EQ(pool.mappedBytes(), 0u);
  EXPECT_EQ(address(pool.allocate()) % 16, 0u);
}

TEST(SlotPool, ASlabThatFillsALargePageStartsOnOne) {
  constexpr size_t kPage = size_t{2} << 20;
  // 64-byte slots fill a page exactly; 1,672-byte ones leave 464 bytes, less than a slot.
  struct Case {
    size_t size, alignment, slots;
    bool large;
  };
  const Case cases[] = {
      {64, 64, 32768, true},
      {1672, 8, 1254, true},
      {1672, 8, 1000, false},  // a fifth of the page would be left
      {448, 64, 256, false},
  };
  EXPECT_EQ(SlotPool::slotsPerLargePage(64, 64), 32768u);
  EXPECT_EQ(SlotPool::slotsPerLargePage(1672, 8), 1254u);
  for (const Case& c : cases) {
    SlotPool pool(c.size, c.alignment, c.slots);
    EXPECT_EQ(pool.slabAlignment(), c.large ? kPage : c.alignment) << c.size << " x " << c.slots;
    // A pool of large pages maps a full slab once its small first slabs are full.
    std::vector<void*> before;
    void* first = nullptr;
    while (first == nullptr) {
      const size_t mapped = pool.mappedBytes();
      void* slot = pool.allocate();
      if (!c.large || pool.mappedBytes() - mapped == kPage) {
        first = slot;
      } else {
        before.push_back(slot);
      }
    }
    EXPECT_LE(pool.mappedBytes(), 2 * kPage) << "small slabs of no more than a large page, then one";
    const size_t slabs = pool.slabCount();
    void* second = pool.allocate();
    EXPECT_EQ(address(first) % pool.slabAlignment(), 0u) << c.size << " x " << c.slots;
    EXPECT_EQ(address(second), address(first) + pool.slotSize());
    // The last slot of the slab is the caller's whole.
    std::vector<void*> rest;
    for (size_t i = 2; i < c.slots; ++i) rest.push_back(pool.allocate());
    std::memset(rest.back(), 0x5a, pool.slotSize());
    EXPECT_EQ(pool.slabCount(), slabs);
    EXPECT_EQ(address(rest.back()), address(first) + (c.slots - 1) * pool.slotSize());
    pool.release(first);
    pool.release(second);
    for (void* slot : rest) pool.release(slot);
    for (void* slot : before) pool.release(slot);
    EXPECT_EQ(pool.slabCount(), 0u);
  }
}

TEST(SlotPool, ALargePagePoolStartsWithSmallSlabsGrowingToAFullOne) {
  constexpr size_t kPage = size_t{2} << 20;
  // 64-byte slots, 32,768 to a full slab: first slabs of 1,024 slots (64 KB), then each as large
  // as all the pool holds, until it holds 32,768.
  SlotPool pool(64, 64, 32768);
  const size_t slabSlots[] = {1024, 1024, 2048, 4096, 8192, 16384};
  std::vector<void*> slots;
  size_t held = 0;
  for (size_t k = 0; k < sizeof(slabSlots) / sizeof(slabSlots[0]); ++k) {
    slots.push_back(pool.allocate());
    EXPECT_EQ(address(slots.back()) % 64, 0u);
    held += slabSlots[k];
    EXPECT_EQ(pool.slabCount(), k + 1);
    EXPECT_EQ(pool.mappedBytes(), held * 64) << "slab " << k;
    for (size_t i = 1; i < slabSlots[k]; ++i) slots.push_back(pool.allocate());
    EXPECT_EQ(address(slots.back()), address(slots[slots.size() - slabSlots[k]]) + (slabSlots[k] - 1) * 64);
  }
  EXPECT_EQ(pool.largePageBytes(), 0u) << "the small slabs are the heap's";
  slots.push_back(pool.allocate());
  EXPECT_EQ(pool.mappedBytes(), 2 * kPage);
  EXPECT_EQ(address(slots.back()) % kPage, 0u);
  // Emptied, the pool keeps one slab; built one record at a time again, it maps nothing more.
  for (void* slot : slots) pool.release(slot);
  EXPECT_EQ(pool.slabCount(), 0u);
  const size_t kept = pool.mappedBytes();
  EXPECT_GE(kept, 1024u * 64);
  for (int i = 0; i < 3; ++i) {
    pool.release(pool.allocate());
    EXPECT_EQ(pool.mappedBytes(), kept);
  }
  pool.trim();
  EXPECT_EQ(pool.mappedBytes(), 0u);
  EXPECT_EQ(pool.largePageBytes(), 0u);
}

TEST(SlotPool, ChurnAtAFullSlabNeitherLosesNorRepeatsSlots) {
  SlotPool pool(8, 8, 2);
  void* a = pool.allocate();
  void* b = pool.allocate();
  // Released and taken again while the slab is full each time: always the same slot.
  for (int i = 0; i < 1000; ++i) {
    pool.release(b);
    b = pool.allocate();
  }
  EXPECT_EQ(pool.slabCount(), 1u);
  void* c = pool.allocate();
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(pool.slabCount(), 2u);
}

TEST(SlotPool, ThreadsTakingAndGivingBackShareThePool) {
  SlotPool pool(48, 16, 16);
  constexpr int kThreads = 4, kRounds = 2000;
  std::vector<std::vector<void*>> held(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&pool, &held, t] {
      std::vector<void*> mine;
      for (int i = 0; i < kRounds; ++i) {
        mine.push_back(pool.allocate());
        std::memset(mine.back(), t, 48);
        if (i % 3 == 2) {
          pool.release(mine.front());
          mine.erase(mine.begin());
        }
      }
      held[static_cast<size_t>(t)] = mine;
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<void*> all;
  for (int t = 0; t < kThreads; ++t) {
    for (void* slot : held[static_cast<size_t>(t)]) {
      EXPECT_TRUE(all.insert(slot).second) << "a slot handed out twice";
      EXPECT_EQ(static_cast<unsigned char*>(slot)[47], t);
    }
  }
  EXPECT_EQ(pool.liveSlots(), all.size());
  for (void* slot : all) pool.release(slot);
  EXPECT_EQ(pool.liveSlots(), 0u);
  EXPECT_EQ(pool.slabCount(), 0u);
}

}  // namespace
}  // namespace throng
