#include <maya/MThreadPool.h>
#include <mayahost/Host.h>

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class MThreadRootTask {
 public:
  struct Task {
    MThreadFunc func;
    void* data;
  };
  std::vector<Task> tasks;
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::atomic<int> active{0};  ///< workers inside work() for this root
  std::mutex mutex;
  std::condition_variable finished;
};

namespace {

class Pool {
 public:
  static Pool& instance() {
    static Pool* pool = new Pool;
    return *pool;
  }

  void acquire() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (users_++ == 0) start();
  }

  void release() {
    std::vector<std::thread> workers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (users_ == 0 || --users_ > 0) return;
      stopping_ = true;
      workers.swap(workers_);
    }
    wake_.notify_all();
    for (std::thread& t : workers) t.join();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }

  unsigned int workerCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<unsigned int>(workers_.size());
  }

  void run(MThreadRootTask* root) {
    if (root->tasks.empty()) return;
    bool threaded;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threaded = !workers_.empty();
      if (threaded) queue_.push_back(root);
    }
    if (threaded) wake_.notify_all();
    // The caller works too, so nested regions and a pool without workers both finish.
    work(root);
    {
      std::unique_lock<std::mutex> lock(root->mutex);
      root->finished.wait(lock, [root] { return root->done.load() == root->tasks.size(); });
    }
    if (threaded) {
      {
        std::lock_guard<std::mutex> qlock(mutex_);
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
          if (*it == root) {
            queue_.erase(it);
            break;
          }
        }
      }
      // No worker may still hold the root when the caller lets it go.
      std::unique_lock<std::mutex> lock(root->mutex);
      root->finished.wait(lock, [root] { return root->active.load() == 0; });
    }
  }

 private:
  void start() {
    // As many workers as processors this process may run on: a machine cut down by an affinity
    // mask or a container keeps all its processors online, and counting those would put more
    // workers than processors on the pool, each descheduled in turn while holding a task.
    unsigned int n = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
      const int count = CPU_COUNT(&allowed);
      if (count > 0) n = static_cast<unsigned int>(count);
    }
    if (n < 2) n = 2;
    if (n > 32) n = 32;
    for (unsigned int i = 0; i < n; ++i) workers_.emplace_back([this] { loop(); });
  }

  static void work(MThreadRootTask* root) {
    while (true) {
      size_t i = root->next.fetch_add(1);
      if (i >= root->tasks.size()) return;
      const MThreadRootTask::Task& t = root->tasks[i];
      try {
        t.func(t.data);
      } catch (...) {
        // A task's failure must not take the worker down; the region still completes.
      }
      if (root->done.fetch_add(1) + 1 == root->tasks.size()) {
        std::lock_guard<std::mutex> lock(root->mutex);
        root->finished.notify_all();
      }
    }
  }

  void loop() {
    while (true) {
      MThreadRootTask* root = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] {
          if (stopping_) return true;
          for (MThreadRootTask* r : queue_) {
            if (r->next.load() < r->tasks.size()) return true;
          }
          return false;
        });
        if (stopping_) return;
        for (MThreadRootTask* r : queue_) {
          if (r->next.load() < r->tasks.size()) {
            root = r;
            root->active.fetch_add(1);
            break;
          }
        }
      }
      if (root) {
        work(root);
        std::lock_guard<std::mutex> lock(root->mutex);
        root->active.fetch_sub(1);
        root->finished.notify_all();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::thread> workers_;
  std::deque<MThreadRootTask*> queue_;
  int users_ = 0;
  bool stopping_ = false;
};

}  // namespace

MStatus MThreadPool::init() {
  Pool::instance().acquire();
  return MS::kSuccess;
}

MStatus MThreadPool::newParallelRegion(MThreadCallbackFunc func, void* data) {
  if (!func) return MS::kInvalidParameter;
  MThreadRootTask root;
  func(data, &root);
  // Tasks created but not joined by the region still run before it ends.
  if (root.done.load() < root.tasks.size()) Pool::instance().run(&root);
  return MS::kSuccess;
}

MStatus MThreadPool::createTask(MThreadFunc func, void* data, MThreadRootTask* root) {
  if (!func || !root) return MS::kInvalidParameter;
  root->tasks.push_back({func, data});
  return MS::kSuccess;
}

MStatus MThreadPool::executeAndJoin(MThreadRootTask* root) {
  if (!root) return MS::kInvalidParameter;
  Pool::instance().run(root);
  // The root can collect and run another batch.
  root->tasks.clear();
  root->next = 0;
  root->done = 0;
  return MS::kSuccess;
}

void MThreadPool::release() { Pool::instance().release(); }

unsigned int mhost::threadPoolWorkerCount() {
  return Pool::instance().workerCount();
}
