// The worker pool runs tasks on real threads and joins them.

#include <maya/MMutexLock.h>
#include <maya/MThreadPool.h>
#include <mayahost/Host.h>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Region {
  std::atomic<int> ran{0};
  std::mutex idsMutex;
  std::set<std::thread::id> ids;
  int slots[16] = {};
  MMutexLock lock;
  int guarded = 0;
};

MThreadRetVal task(void* data) {
  auto* r = static_cast<std::pair<Region*, int>*>(data);
  Region& region = *r->first;
  region.slots[r->second] = r->second * r->second;
  {
    std::lock_guard<std::mutex> g(region.idsMutex);
    region.ids.insert(std::this_thread::get_id());
  }
  for (int i = 0; i < 1000; ++i) {
    region.lock.lock();
    ++region.guarded;
    region.lock.unlock();
  }
  // Long enough that one thread cannot take every task before the others start.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ++region.ran;
  return nullptr;
}

void regionBody(void* data, MThreadRootTask* root) {
  auto* args = static_cast<std::pair<Region*, int>*>(data);
  for (int i = 0; i < 16; ++i) MThreadPool::createTask(task, &args[i], root);
  MThreadPool::executeAndJoin(root);
}

TEST(ThreadPoolTest, SixteenTasksRunOnSeveralThreadsAndAreAllJoined) {
  ASSERT_TRUE(MThreadPool::init());
  EXPECT_GE(mhost::threadPoolWorkerCount(), 2u);
  Region region;
  std::pair<Region*, int> args[16];
  for (int i = 0; i < 16; ++i) args[i] = {&region, i};
  ASSERT_TRUE(MThreadPool::newParallelRegion(regionBody, args));
  EXPECT_EQ(region.ran, 16);
  EXPECT_EQ(region.guarded, 16000);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(region.slots[i], i * i);
  EXPECT_GT(region.ids.size(), 1u);
  // A second region on the same pool works as the first.
  Region again;
  for (int i = 0; i < 16; ++i) args[i] = {&again, i};
  ASSERT_TRUE(MThreadPool::newParallelRegion(regionBody, args));
  EXPECT_EQ(again.ran, 16);
  MThreadPool::release();
}

// A process held to fewer processors than the machine has online (an affinity mask, a container)
// gets one worker a processor it may run on, not one a processor online.
TEST(ThreadPoolTest, WorkersFollowTheProcessorsTheProcessMayRunOn) {
  cpu_set_t before;
  CPU_ZERO(&before);
  ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 3; ++cpu) {
    if (CPU_ISSET(cpu, &before)) allowed.push_back(cpu);
  }
  if (allowed.size() < 3) GTEST_SKIP() << "needs three processors";
  cpu_set_t three;
  CPU_ZERO(&three);
  for (int cpu : allowed) CPU_SET(cpu, &three);
  ASSERT_EQ(sched_setaffinity(0, sizeof(three), &three), 0);
  const bool started = MThreadPool::init();
  const unsigned int workers = mhost::threadPoolWorkerCount();
  MThreadPool::release();
  ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
  ASSERT_TRUE(started);
  EXPECT_EQ(workers, 3u);
}

}  // namespace
