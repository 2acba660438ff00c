/*
 * Steps a headless engine frame by frame and checks the order in which components, objects, scenes
 * and timers react. Recorder components append their callbacks to one shared list, which the
 * CoreTest fixture empties before each test, so a test can compare a whole sequence at once.
 * Step() advances frames of 1/60 s, and what is deferred, such as Object::Destroy or a scene load
 * asked for inside Update, shows only after the next Step(). Expected counts are therefore worked
 * out in frames.
 */
#include <string>
#include <vector>

#include "support/headless_engine.h"

namespace {

// Global rather than a Recorder member, so entries such as OnDestroy can still be read once the
// component is gone, and entries of several recorders keep their relative order.
std::vector<std::string> g_events;

// Update and LateUpdate log just their first call, so stepping many frames does not flood the
// list; FixedUpdate is counted and never logged.
struct Recorder : Component {
  std::string id = "r";
  int updates = 0, lateUpdates = 0, fixedUpdates = 0;
  void Awake() override { g_events.push_back(id + ".Awake"); }
  void OnEnable() override { g_events.push_back(id + ".OnEnable"); }
  void Start() override { g_events.push_back(id + ".Start"); }
  void Update() override {
    // The old value is tested, so the first call sees 0 and logs while later calls still count.
    if (updates++ == 0) g_events.push_back(id + ".Update");
  }
  void LateUpdate() override {
    if (lateUpdates++ == 0) g_events.push_back(id + ".LateUpdate");
  }
  void FixedUpdate() override { ++fixedUpdates; }
  void OnDisable() override { g_events.push_back(id + ".OnDisable"); }
  void OnDestroy() override { g_events.push_back(id + ".OnDestroy"); }
  void OnApplicationPause(bool p) override { g_events.push_back(id + (p ? ".Pause" : ".Resume")); }
};

using Events = std::vector<std::string>;

class CoreTest : public EngineTest {
 protected:
  // Runs before each test body, because GoogleTest builds a new fixture per test; without it,
  // events of an earlier test would break the exact comparisons.
  CoreTest() { g_events.clear(); }
};

TEST_F(CoreTest, LifecycleRunsInEngineOrder) {
  auto* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  EXPECT_EQ(g_events, (Events{"r.Awake", "r.OnEnable"}));
  Step();
  EXPECT_EQ(g_events, (Events{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
  g_events.clear();

  go->SetActive(false);
  go->SetActive(true);
  r->SetEnabled(false);
  engine.SetApplicationPaused(true);  // disabled components hear nothing
  r->SetEnabled(true);
  engine.SetApplicationPaused(false);
  Object::Destroy(go);
  // Two entries from the SetActive pair, two from the SetEnabled pair and one Resume; the pause
  // itself adds none.
  EXPECT_EQ(g_events.size(), 5u) << "deferred destroy must wait for the end of the frame";
  Step();
  // Start is absent because enabling again does not start a component twice. The absence of Update
  // proves nothing, since Recorder logs only the first one.
  EXPECT_EQ(g_events, (Events{"r.OnDisable", "r.OnEnable", "r.OnDisable", "r.OnEnable", "r.Resume", "r.OnDisable",
                              "r.OnDestroy"}));
}

TEST_F(CoreTest, FixedStepsFollowGameTimeAndTimeScale) {
  auto* r = GameObject::Create("a")->AddComponent<Recorder>();
  Step(60);  // one second of 60 Hz frames: 50 fixed steps of 0.02 s
  // The count is exact although sixty additions of 1/60 are rounded; an accumulator ending just
  // under 1 s would give 49.
  EXPECT_EQ(r->fixedUpdates, 50);
  EXPECT_NEAR(Time::time, 1.f, 1e-4);
  EXPECT_EQ(Time::frameCount, 60);

  // A zero scale freezes game time and fixed steps, while unscaled time still gains 30/60 = 0.5 s
  // and reaches 1.5.
  Time::timeScale = 0.f;
  Step(30);
  EXPECT_EQ(r->fixedUpdates, 50);
  EXPECT_EQ(Time::deltaTime, 0.f);
  EXPECT_NEAR(Time::time, 1.f, 1e-4);
  EXPECT_NEAR(Time::unscaledTime, 1.5f, 1e-4);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 1.f / 60.f);

  // At double speed 30 frames cover 30 * 2/60 = 1 s of game time, which adds 50 fixed steps.
  Time::timeScale = 2.f;
  Step(30);
  EXPECT_EQ(r->fixedUpdates, 100);
  EXPECT_NEAR(Time::time, 2.f, 1e-4);
}

TEST_F(CoreTest, InactiveObjectWakesOnFirstActivation) {
  auto* parent = GameObject::Create("p");
  parent->SetActive(false);
  // The child is active itself but sits under an inactive parent, so even its Awake is held back
  // until the parent is activated.
  auto* child = GameObject::Create("c", parent->transform());
  auto* r = child->AddComponent<Recorder>();
  Step();
  EXPECT_TRUE(g_events.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  parent->SetActive(true);
  Step();
  EXPECT_EQ(g_events, (Events{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
  // The earlier Step() gave the component no update.
  EXPECT_EQ(r->updates, 1);
}

struct Seat : Component {
  int number = 0;
  // Stays -1 until Awake runs, then holds whatever number was at that moment.
  int seenInAwake = -1;
  void Awake() override { seenInAwake = number; }
};

// On a plain active object Awake runs inside AddComponent, too early to see fields set afterwards.
// In a template it waits until the builder is done, for child objects as well as the root.
TEST_F(CoreTest, TemplatesAreBuiltWholeBeforeAwake) {
  engine.RegisterTemplate("7", [] {
    auto* go = GameObject::Create("7");
    go->AddComponent<Seat>()->number = 7;  // set after AddComponent, seen by Awake
    GameObject::Create("wheel", go->transform())->AddComponent<Seat>()->number = 3;
    return go;
  });
  auto* parent = GameObject::Create("holder");
  parent->transform()->SetPosition({10, 0, 0});
  // The position is in world space: with the unrotated holder at x = 10, world x = 1 becomes local
  // x = 1 - 10 = -9.
  GameObject* copy = engine.Instantiate("7", Vector3{1, 2, 3}, Quaternion::Euler(0, 90, 0), parent->transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "7(Clone)");
  EXPECT_EQ(copy->transform()->parent(), parent->transform());
  EXPECT_EQ(copy->GetComponent<Seat>()->seenInAwake, 7);
  EXPECT_EQ(copy->transform()->Find("wheel")->gameObject()->GetComponent<Seat>()->seenInAwake, 3);
  EXPECT_TRUE(copy->transform()->position() == (Vector3{1, 2, 3}));
  EXPECT_TRUE(copy->transform()->localPosition() == (Vector3{-9, 2, 3}));

  LogCapture log;
  EXPECT_EQ(engine.Instantiate("missing"), nullptr);
  EXPECT_TRUE(log.Has(Log::Level::Error, "missing"));
}

TEST_F(CoreTest, WeakHandlesEmptyAfterDestruction) {
  auto* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  Ref<GameObject> goRef = go;
  Ref<Recorder> rRef = r;
  // A handle converted to a base type must follow the same object and empty along with the others.
  Ref<Component> asBase = rRef;
  Object::Destroy(go);
  EXPECT_TRUE(goRef);  // still there until the frame ends
  Step();
  EXPECT_FALSE(goRef);
  EXPECT_FALSE(rRef);
  EXPECT_FALSE(asBase);
  EXPECT_EQ(rRef.get(), nullptr);

  auto* b = GameObject::Create("b");
  Ref<GameObject> bRef = b;
  Object::DestroyImmediate(b);
  EXPECT_FALSE(bRef);
  EXPECT_EQ(GameObject::Find("b"), nullptr);

  auto* c = GameObject::Create("c");
  auto* rc = c->AddComponent<Recorder>();
  // Destroying a component leaves its object alive and findable.
  Object::DestroyImmediate(rc);  // a component alone
  EXPECT_EQ(c->GetComponent<Recorder>(), nullptr);
  EXPECT_NE(GameObject::Find("c"), nullptr);

  auto* d = GameObject::Create("d");
  Ref<GameObject> dRef = d;
  Object::Destroy(d, 0.5f);
  // 29 frames are about 0.483 s, short of the 0.5 s delay, and 31 are about 0.517 s. Frame 30
  // falls right on the limit and is not checked.
  Step(29);
  EXPECT_TRUE(dRef);
  Step(2);
  EXPECT_FALSE(dRef);
}

TEST_F(CoreTest, LookupByKindAndName) {
  auto* root = GameObject::Create("root");
  auto* a = GameObject::Create("a", root->transform());
  auto* b = GameObject::Create("b", root->transform());
  auto* a1 = GameObject::Create("a1", a->transform());
  auto* ra1 = a1->AddComponent<Recorder>();
  auto* rb = b->AddComponent<Recorder>();
  // A breadth-first search would reach b, a direct child, before a1 and return rb.
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), ra1);  // depth first, in child order
  EXPECT_EQ(a1->GetComponentInParent<Recorder>(), ra1);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 2u);
  EXPECT_EQ(Object::FindObjectOfType<Recorder>(), ra1);
  // Hides a1 as well, through its parent; passing true to the search brings inactive objects back
  // in.
  a->SetActive(false);
  EXPECT_EQ(Object::FindObjectOfType<Recorder>(), rb);
  EXPECT_EQ(Object::FindObjectOfType<Recorder>(true), ra1);
  EXPECT_EQ(GameObject::Find("a1"), nullptr);  // inactive objects are not found by name
  EXPECT_EQ(GameObject::Find("b"), b);
  EXPECT_EQ(GameObject::Find("root/b"), b);
  b->tag = "Player";
  EXPECT_EQ(GameObject::FindWithTag("Player"), b);
}

TEST_F(CoreTest, ScenesReplaceObjectsExceptKeptOnes) {
  std::vector<float> sinceLoad;
  engine.RegisterScene(0, "menu", [] { GameObject::Create("menuThing")->AddComponent<Recorder>()->id = "menu"; });
  engine.RegisterScene(1, "level", [] { GameObject::Create("levelThing"); });
  // Outside a frame the load takes effect at once, with no Step() needed.
  engine.LoadScene(0);
  EXPECT_EQ(engine.activeSceneIndex(), 0);
  auto* kept = GameObject::Create("kept");
  Object::DontDestroyOnLoad(kept);
  Step(10);
  EXPECT_GT(Time::timeSinceLevelLoad, 0.1f);

  auto op = engine.LoadSceneAsync(1);
  std::vector<float> progress;
  while (!op->isDone()) {
    progress.push_back(op->progress());
    Step();
    // Bounds the loop, so a load that never finishes fails the test instead of hanging it.
    ASSERT_LT(progress.size(), 100u);
  }
  // Progress is sampled before each Step(), so the first sample is 0 and the final 1 is read only
  // after the loop.
  EXPECT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.front(), 0.f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(op->progress(), 1.f);
  EXPECT_EQ(engine.activeSceneIndex(), 1);
  EXPECT_EQ(GameObject::Find("menuThing"), nullptr);
  EXPECT_NE(GameObject::Find("levelThing"), nullptr);
  EXPECT_EQ(GameObject::Find("kept"), kept);
  // A kept object belongs to no scene, which is shown as index -1.
  EXPECT_EQ(kept->sceneIndex(), -1);
  EXPECT_EQ(Time::timeSinceLevelLoad, 0.f);
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "menu.OnDestroy"), g_events.end());

  LogCapture log;
  // An unregistered index logs an error and leaves the current scene in place.
  engine.LoadScene(5);
  EXPECT_TRUE(log.Has(Log::Level::Error, "5"));
  EXPECT_EQ(engine.activeSceneIndex(), 1);
}

TEST_F(CoreTest, SceneLoadRequestedInFrameHappensAtItsEnd) {
  engine.RegisterScene(0, "a", [] { GameObject::Create("fromA"); });
  engine.RegisterScene(1, "b", [] { GameObject::Create("fromB"); });
  engine.LoadScene(0);
  struct Loader : Component {
    // Swapping scenes right here would destroy the loader while its own Update is still running.
    void Update() override { SceneManager::LoadScene(1); }
  };
  GameObject::Create("loader")->AddComponent<Loader>();
  Step();  // Start, Update requests the load; the scene changes after the frame
  EXPECT_EQ(engine.activeSceneIndex(), 1);
  EXPECT_EQ(GameObject::Find("loader"), nullptr);
  EXPECT_NE(GameObject::Find("fromB"), nullptr);
}

TEST_F(CoreTest, DelayedCallsByNameAndCallback) {
  auto* r = GameObject::Create("a")->AddComponent<Recorder>();
  int named = 0, callback = 0, repeated = 0;
  r->RegisterAction("Ping", [&] { ++named; });
  r->RegisterAction("Tick", [&] { ++repeated; });
  r->Invoke("Ping", 0.5f);
  r->Invoke([&] { ++callback; }, 1.0f);
  r->InvokeRepeating("Tick", 0.f, 0.25f);
  EXPECT_TRUE(r->IsInvoking("Ping"));
  // Frame 30 is the first to reach 0.5 s, so nothing may fire in the first 29.
  Step(29);
  EXPECT_EQ(named, 0);
  Step(1);
  EXPECT_EQ(named, 1);
  EXPECT_FALSE(r->IsInvoking("Ping"));
  Step(30);
  EXPECT_EQ(callback, 1);
  EXPECT_EQ(repeated, 5);  // at 0, 0.25, 0.5, 0.75, 1.0
  r->CancelInvoke("Tick");
  // Without the cancel, this second would add four more calls.
  Step(60);
  EXPECT_EQ(repeated, 5);

  LogCapture log;
  // The name is not registered on r; the capture spans both the call and the next frame.
  r->Invoke("Nope", 0.f);
  Step();
  EXPECT_TRUE(log.Has(Log::Level::Error, "Nope"));
}

TEST_F(CoreTest, ApplicationPauseReachesActiveComponents) {
  GameObject::Create("a")->AddComponent<Recorder>()->id = "a";
  auto* off = GameObject::Create("b");
  off->AddComponent<Recorder>()->id = "b";
  off->SetActive(false);
  // Drops the wake-up entries, which were logged under "r" because id is set only after
  // AddComponent returns.
  g_events.clear();
  engine.SetApplicationPaused(true);
  EXPECT_EQ(g_events, (Events{"a.Pause"}));
  EXPECT_TRUE(engine.applicationPaused());
}

}  // namespace
