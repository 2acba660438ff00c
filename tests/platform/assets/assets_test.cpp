/*
 * Exercises background loading: work runs on a worker thread, and its completion is delivered
 * later on the main thread, either in a stepped frame or inside WaitAll(). The tests start
 * requests, change something before the completion can run, such as destroying its owner, then
 * drain the queue and check what arrived. PendingCount() has to return to zero even when a
 * completion is dropped. Models come from templates registered with the engine, textures from
 * files in a temporary content folder.
 */
#include "platform/assets/assets.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/render/render.h"
#include "support/headless_engine.h"

namespace {

// Local variables captured by reference in completions must outlive them, so the tests drain the
// queue before they return.
class AssetsTest : public EngineTest {
 protected:
  // Steps frames until `done` holds; the worker needs no more than a moment, but on a loaded
  // machine that moment can outlast any number of empty frames, so the bound is in seconds.
  template <class Done>
  int StepUntil(Done done) {
    int frames = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
      Step();
      ++frames;
      std::this_thread::yield();
    }
    // Giving up after the time limit returns normally too, so callers have to check their
    // condition afterwards.
    return frames;
  }

  // Taken while the fixture is constructed, on the thread that runs the test and steps the engine.
  const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(AssetsTest, WorkRunsOnTheWorkerAndCompletesOnTheMainThreadInAFrame) {
  std::thread::id worker, completion;
  // A value of -1 means not completed yet, since frame numbers are not negative.
  int frame = -1;
  Assets::RunAsync<std::thread::id>([] { return std::this_thread::get_id(); },
                                    [&](std::thread::id w) {
                                      worker = w;
                                      completion = std::this_thread::get_id();
                                      frame = Time::frameCount;
                                    });
  EXPECT_EQ(frame, -1) << "never inside the call";
  // A request stays counted until its completion has been dealt with on the main thread.
  EXPECT_EQ(Assets::PendingCount(), 1);
  StepUntil([&] { return frame >= 0; });
  EXPECT_GE(frame, 1);
  EXPECT_NE(worker, mainThread);
  EXPECT_EQ(completion, mainThread);
  EXPECT_EQ(Assets::PendingCount(), 0);
}

TEST_F(AssetsTest, WaitAllRunsChainedLoadsToTheEnd) {
  std::vector<int> order;
  for (int i = 0; i < 20; ++i)
    Assets::RunAsync<int>([i] { return i; },
                          [&](int v) {
                            order.push_back(v);
                            // The last completion queues one more request while WaitAll() is
                            // already draining, so WaitAll() must also wait for work added by
                            // completions; that gives 21 values, 0 to 20.
                            if (v == 19) Assets::RunAsync<int>([] { return 20; }, [&](int w) { order.push_back(w); });
                          });
  Assets::WaitAll();
  std::vector<int> expected(21);
  for (int i = 0; i <= 20; ++i) expected[i] = i;
  EXPECT_EQ(order, expected) << "completions keep the order of the requests";
  EXPECT_EQ(Assets::PendingCount(), 0);
}

TEST_F(AssetsTest, ALoadInFlightWhileEnginesComeAndGoIsCountedOffOnce) {
  std::atomic<bool> started{false}, release{false};
  Assets::RunAsync<int>(
      [&started, &release] {
        // Tells the main thread that the worker is inside this load; without it the new engines
        // might come and go before the load had begun.
        started = true;
        while (!release) std::this_thread::yield();
        return 0;
      },
      [](int) {});
  while (!started) std::this_thread::yield();
  // Two new engines while the worker is still busy with the first engine's load.
  { Engine second; }
  { Engine third; }
  // The load may finish only now, after both engines are gone. If it were counted off twice or not
  // at all, the count would be wrong from here on.
  release = true;
  bool done = false;
  Assets::RunAsync<int>([] { return 1; }, [&done](int) { done = true; });
  Assets::WaitAll();  // returned at all: the count came back to zero
  EXPECT_TRUE(done);
  EXPECT_EQ(Assets::PendingCount(), 0);
}

TEST_F(AssetsTest, CompletionOfADeadOwnerIsDropped) {
  struct Holder : Component {};
  auto* holder = GameObject::Create("holder")->AddComponent<Holder>();
  bool called = false;
  // The third argument ties the completion to an owner. Completions run on the main thread, so
  // destroying the owner before WaitAll() is certain to come first, however fast the worker is.
  Assets::RunAsync<int>([] { return 1; }, [&](int) { called = true; }, holder);
  Object::DestroyImmediate(holder->gameObject());
  Assets::WaitAll();
  EXPECT_FALSE(called);
}

TEST_F(AssetsTest, ModelIsBuiltUnderItsParentKeepingItsLocalPlacement) {
  const std::string address = "Assets/Prefabs/MenuCars/3.prefab";
  // The template is a function that builds the object, so no model file is needed.
  engine.RegisterTemplate(address, [] {
    auto* car = GameObject::Create("3");
    car->transform()->SetLocalPosition({1, 2, 3});
    car->transform()->SetLocalEulerAngles({0, 90, 0});
    return car;
  });
  GameObject* showroom = GameObject::Create("carTransform");
  showroom->transform()->SetPosition({10, 0, 0});
  showroom->transform()->SetEulerAngles({0, 180, 0});

  GameObject* loaded = nullptr;
  std::thread::id where;
  Assets::InstantiateAsync(address, showroom->transform(), [&](GameObject* go) {
    loaded = go;
    where = std::this_thread::get_id();
  });
  // Nothing is delivered inside the call, as with RunAsync.
  EXPECT_EQ(loaded, nullptr);
  StepUntil([&] { return loaded != nullptr; });
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(where, mainThread);
  EXPECT_EQ(loaded->name, "3(Clone)");
  EXPECT_EQ(loaded->transform()->parent(), showroom->transform());
  EXPECT_TRUE(loaded->transform()->localPosition() == (Vector3{1, 2, 3}));
  // The parent's half turn about Y takes the local (1, 2, 3) to (-1, 2, -3); adding its position
  // (10, 0, 0) gives (9, 2, -3).
  EXPECT_TRUE(loaded->transform()->position() == (Vector3{9, 2, -3}));
  EXPECT_TRUE(loaded->transform()->localRotation() == Quaternion::Euler(0, 90, 0));
}

// Unlike a texture, which completes with null on failure, a model that cannot be built gets no
// callback, so a caller must not wait for one.
TEST_F(AssetsTest, ModelWithoutTemplateNeverCompletesAndIsLogged) {
  LogCapture log;
  bool called = false;
  Assets::InstantiateAsync("Assets/Prefabs/MenuCars/42.prefab", nullptr, [&](GameObject*) { called = true; });
  Assets::WaitAll();
  // Extra frames would expose a completion arriving after WaitAll() has returned.
  Step(10);
  EXPECT_FALSE(called);
  EXPECT_TRUE(log.Has(Log::Level::Error, "Assets/Prefabs/MenuCars/42.prefab"));

  engine.RegisterTemplate("box", [] { return GameObject::Create("box"); });
  GameObject* parent = GameObject::Create("parent");
  Assets::InstantiateAsync("box", parent->transform(), [&](GameObject*) { called = true; });
  // This template exists, so what holds the callback back is the destroyed parent.
  Object::DestroyImmediate(parent);
  Assets::WaitAll();
  EXPECT_FALSE(called) << "the parent is gone";
}

// Points GAME_CONTENT_DIR at a folder for the lifetime of the object and puts the earlier value
// back, even when an ASSERT leaves the test early.
class ContentDir {
 public:
  explicit ContentDir(const std::string& dir) {
    // The old value is copied before setenv(), which may invalidate the pointer that getenv()
    // returned.
    if (const char* old = getenv("GAME_CONTENT_DIR")) old_ = old;
    setenv("GAME_CONTENT_DIR", dir.c_str(), 1);
  }
  ~ContentDir() { setenv("GAME_CONTENT_DIR", old_.c_str(), 1); }

 private:
  // If the variable was unset, the destructor sets it to this built-in default rather than
  // removing it.
  std::string old_ = GAME_CONTENT_DIR;
};

TEST_F(AssetsTest, TexturesDecodeWithBottomRowFirstAndMissingOnesGiveNull) {
  // A 3 x 2 picture: red bottom-left, blue top-right.
  Texture2D picture(3, 2);
  picture.SetPixel(0, 0, Color::red);
  picture.SetPixel(2, 1, Color::blue);
  const auto png = picture.EncodeToPNG();
  std::filesystem::create_directories(dataDir.path() + "/decals/Basic");
  // The temporary stream closes at the end of the statement, so the file is complete before a load
  // can open it.
  std::ofstream(dataDir.path() + "/decals/Basic/3.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::ofstream(dataDir.path() + "/decals/Basic/4.png") << "not a picture";
  ContentDir content(dataDir.path());
  Assets::AddTextureFolder("decals");

  LogCapture log;  // the worker logs as soon as it finds nothing
  std::map<std::string, std::shared_ptr<Texture2D>> got;
  int completions = 0;
  // The same picture is requested with and without its folder prefix, followed by a file that
  // cannot be decoded and one that does not exist. Each callback keeps its own copy of the
  // address, since it runs after the loop has ended.
  for (const char* address : {"Basic/3.png", "decals/Basic/3.png", "Basic/4.png", "Basic/5.png"})
    Assets::LoadTextureAsync(address, [&, a = std::string(address)](std::shared_ptr<Texture2D> t) {
      got[a] = std::move(t);
      ++completions;
    });
  Assets::WaitAll();
  // Counting completions tells a null that was delivered from an entry that got[] would create as
  // null on lookup.
  ASSERT_EQ(completions, 4);
  for (const char* address : {"Basic/3.png", "decals/Basic/3.png"}) {
    SCOPED_TRACE(address);
    const auto& t = got[address];
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 3);
    EXPECT_EQ(t->height(), 2);
    // The name is the file name without its folders, whichever address was used.
    EXPECT_EQ(t->name, "3.png");
    EXPECT_TRUE(t->GetPixel(0, 0) == Color::red);
    EXPECT_TRUE(t->GetPixel(2, 1) == Color::blue);
  }
  EXPECT_EQ(got["Basic/4.png"], nullptr);
  EXPECT_EQ(got["Basic/5.png"], nullptr);
  EXPECT_TRUE(log.Has(Log::Level::Error, "Basic/5.png"));
}

}  // namespace
