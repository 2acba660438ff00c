/*
 * Runs loads on a single worker thread and hands their results back to the main thread. Submit
 * queues a job; the worker runs its work, which returns a continuation, and Deliver calls that
 * continuation at a frame start or inside WaitAll. The queue, the finished jobs and the pending
 * count are shared under one mutex, which is released while work or a continuation runs. A reset
 * hook drops the old engine's jobs, and the delivery system is added again once a new engine is in
 * use.
 */
#include "platform/assets/assets.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/render/render.h"

namespace {

using Continuation = std::function<void()>;
using Work = std::function<Continuation()>;

// One load on its way through the queue. The owned flag tells a job that never had an owner from
// one whose owner has died, as the reference is null in both cases.
struct Job {
  Work work;
  Ref<Object> owner;
  bool owned = false;
  unsigned generation = 0;
  Continuation then;  // filled in by the worker
};

// One worker thread, started on the first load and joined at exit.
class Loader {
 public:
  // Jobs still queued are abandoned, but one already running is waited for, since the join returns
  // only after its work does.
  ~Loader() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Stamps the job with the current generation and counts it as pending until Deliver or Reset
  // counts it off.
  void Submit(Job job) {
    std::lock_guard lock(mutex_);
    job.generation = generation_;
    queue_.push_back(std::move(job));
    ++pending_;
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_all();
  }

  // Main thread: runs the completions that are ready.
  void Deliver() {
    // The finished jobs are swapped out under the lock and run without it, so a continuation may
    // itself submit loads without deadlocking.
    std::vector<Job> ready;
    unsigned generation;
    {
      std::lock_guard lock(mutex_);
      ready.swap(done_);
      generation = generation_;
    }
    for (Job& job : ready) {
      // Counted off before any of the checks, so dropped and failed jobs leave the pending count
      // as well.
      Finished();
      if (job.generation != generation || !job.then) continue;
      if (job.owned && !job.owner) continue;
      job.then();
    }
  }

  // Loops because a delivered continuation may start further loads. It returns only when the
  // worker is idle and nothing is left to deliver.
  void WaitAll() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
        if (pending_ == 0) return;
      }
      Deliver();
    }
  }

  // A new engine: what is queued or on its way belongs to the old one.
  void Reset() {
    std::lock_guard lock(mutex_);
    ++generation_;
    // A load in flight is counted off once, even when engines come and go before it lands.
    pending_ -= static_cast<int>(queue_.size() + done_.size()) + (busy_ && !staleInFlight_ ? 1 : 0);
    queue_.clear();
    done_.clear();
    staleInFlight_ = busy_;
  }

  int Pending() {
    std::lock_guard lock(mutex_);
    return pending_;
  }

 private:
  void Finished() {
    std::lock_guard lock(mutex_);
    --pending_;
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      try {
        // If the work throws, the continuation stays empty; the job still goes to the finished
        // list so that it is counted off.
        job.then = job.work();
      } catch (const std::exception& e) {
        Log::Error(std::string("An asset load failed: ") + e.what());
      }
      // Destroys what the work captured before the mutex is taken again.
      job.work = nullptr;
      lock.lock();
      busy_ = false;
      if (staleInFlight_)
        staleInFlight_ = false;  // Reset has counted it off already
      else
        done_.push_back(std::move(job));
      idle_.notify_all();
    }
  }

  // Guards the queue, the finished list, the counters and the flags below.
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> queue_;
  std::vector<Job> done_;
  std::thread thread_;
  unsigned generation_ = 0;
  int pending_ = 0;
  bool busy_ = false;
  // Set while the running job belongs to an earlier engine; its result is then thrown away instead
  // of queued for delivery.
  bool staleInFlight_ = false;
  bool stop_ = false;
};

Loader& TheLoader() {
  static Loader loader;
  return loader;
}

struct Installed {
  Engine* engine = nullptr;
  std::vector<std::string> textureFolders;
};

Installed& State() {
  static Installed state;
  return state;
}

// The hook is registered once per process, the delivery system once per engine. Clearing the state
// on reset matters even if a new engine lands at the old one's address: the pointer comparison
// alone would take it for already served. With no current engine, the system is added by a later
// call.
void EnsureSystem() {
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    Engine::AddResetHook([] {
      TheLoader().Reset();
      State() = Installed();
    });
  }
  Installed& s = State();
  if (!Engine::HasCurrent() || s.engine == &Engine::Current()) return;
  s.engine = &Engine::Current();
  s.engine->AddSystem(Engine::Stage::FrameStart, [] { TheLoader().Deliver(); }, 10);
}

}  // namespace

void Assets::Submit(std::function<std::function<void()>()> work, Object* owner) {
  EnsureSystem();
  Job job;
  job.work = std::move(work);
  job.owner = owner;
  job.owned = owner != nullptr;
  TheLoader().Submit(std::move(job));
}

void Assets::AddTextureFolder(const std::string& contentFolder) {
  // Comes first so that the reset hook which forgets the folders is in place before one is stored.
  EnsureSystem();
  auto& folders = State().textureFolders;
  if (std::find(folders.begin(), folders.end(), contentFolder) == folders.end()) folders.push_back(contentFolder);
}

void Assets::LoadTextureAsync(const std::string& address, std::function<void(std::shared_ptr<Texture2D>)> done,
                              Object* owner) {
  // Paths are made here: the content folder comes from the environment, read on the main thread.
  std::vector<std::string> candidates{Paths::ContentPath(address)};
  EnsureSystem();
  for (const std::string& folder : State().textureFolders) candidates.push_back(Paths::ContentPath(folder + "/" + address));
  Submit(
      [address, candidates = std::move(candidates), done = std::move(done)]() mutable -> Continuation {
        // Decoding touches no GL: the worker fills the pixels, the main thread uploads them.
        auto texture = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, true);
        std::string problem = "no file";
        // The first file that can be read decides: if it is not an image the load fails, and later
        // folders are not tried.
        for (const std::string& path : candidates) {
          auto bytes = Files::ReadAll(path);
          if (!bytes) continue;
          problem = texture->LoadImage(*bytes) ? "" : "not an image";
          break;
        }
        if (!problem.empty()) {
          Log::Error("No texture at address \"" + address + "\": " + problem);
          texture.reset();
        }
        return [address, texture, done = std::move(done)] {
          if (!done) return;
          if (!texture) {
            done(nullptr);
            return;
          }
          texture->Apply();
          // The texture is named after the last part of the address, so "Basic/3.png" becomes
          // "3.png".
          const auto slash = address.find_last_of('/');
          texture->name = address.substr(slash == std::string::npos ? 0 : slash + 1);
          done(texture);
        };
      },
      owner);
}

void Assets::InstantiateAsync(const std::string& address, Transform* parent, std::function<void(GameObject*)> done) {
  Ref<GameObject> parentRef = parent ? parent->gameObject() : nullptr;
  // Remembered apart from the reference, so that a parent destroyed meanwhile is not mistaken for
  // a request without a parent, which would put the object at the root.
  const bool hasParent = parent != nullptr;
  // Templates are code, nothing to read: the worker only keeps the completion in frame order.
  Submit(
      [address, parentRef, hasParent, done = std::move(done)]() mutable -> Continuation {
        return [address, parentRef, hasParent, done = std::move(done)] {
          Engine& engine = Engine::Current();
          // Looked up at delivery, so a template registered after the request but before that
          // frame is still found.
          if (!engine.HasTemplate(address)) {
            Log::Error("No model at address \"" + address + "\"");
            return;
          }
          GameObject* p = parentRef;
          if (hasParent && !p) return;
          GameObject* go = engine.Instantiate(address, p ? p->transform() : nullptr, false);
          if (go && done) done(go);
        };
      },
      nullptr);
}

void Assets::WaitAll() { TheLoader().WaitAll(); }

int Assets::PendingCount() { return TheLoader().Pending(); }
