/*
 * Runs a game world frame by frame: Step advances the clock, then calls components, systems,
 * routines and delayed calls in a set order and leaves deferred destruction and scene changes for
 * the end. Components enter through Register, get Awake and OnEnable at once or when the outermost
 * construction batch closes, and wait in starts_ for Start. Destroyed objects are unlinked and
 * flagged at once but stay in graveyard_ until Compact, so raw pointers in live_ or on the call
 * stack hold through the frame. Routines and delayed calls are likewise marked first and erased
 * later.
 */
#include "platform/core/engine.h"

#include <algorithm>

#if __has_include(<malloc.h>)
#include <malloc.h>  // malloc_trim, where the C library has it (glibc)
#endif

#include "platform/core/events.h"
#include "platform/core/log.h"

namespace {
// Null before the first engine and after the last one ends; the constructor and destructor move
// it.
Engine* g_current = nullptr;

// A function-local static is built at its first use, so static initialisers of other modules can
// add hooks whatever order the modules are initialised in.
std::vector<std::function<void()>>& ResetHooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}
}  // namespace

// ---- Object statics ----------------------------------------------------------------------------

void Object::Destroy(Object* object, float delay) {
  if (object && !object->IsDestroyed()) Engine::Current().RequestDestroy(object, delay);
}

// Runs OnDisable and OnDestroy before it returns, but the memory stays until the next Compact, so
// a component may destroy itself from its own callback.
void Object::DestroyImmediate(Object* object) {
  if (object && !object->IsDestroyed()) Engine::Current().DestroyNow(object);
}

// Accepts a game object or one of its components; null does nothing. The flag goes on the root,
// since DoLoadScene looks at keepAlive_ on roots only, so everything under that root survives with
// it.
void Object::DontDestroyOnLoad(Object* object) {
  GameObject* go = dynamic_cast<GameObject*>(object);
  if (!go)
    if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
  if (!go) return;
  go->transform()->root()->gameObject()->keepAlive_ = true;
}

// ---- lifetime of the engine --------------------------------------------------------------------

Engine::Engine() {
  // Engines stack: a test may run a fresh one inside another; the newest is current.
  previous_ = g_current;
  // Set before the hooks run, so a hook may already call Current().
  g_current = this;
  // These fields are global, while the totals they are filled from (time_, unscaledTime_,
  // fixedTime_) belong to each engine and start at 0 as well.
  Time::deltaTime = Time::unscaledDeltaTime = 0.f;
  Time::timeScale = 1.f;
  Time::fixedDeltaTime = 0.02f;
  Time::time = Time::unscaledTime = Time::fixedTime = Time::timeSinceLevelLoad = Time::realtimeSinceStartup = 0.f;
  Time::frameCount = 0;
  Time::inFixedTimeStep = false;
  Time::fixedStepCount = 0;
  Time::timeAsDouble = Time::unscaledTimeAsDouble = 0;
  for (auto& hook : ResetHooks()) hook();
}

// The OnDestroy calls may use Engine::Current(), so the previous engine comes back only after all
// objects are gone. Nested engines should end newest first, because previous_ is a plain pointer.
Engine::~Engine() {
  tearingDown_ = true;
  while (!roots_.empty()) DestroyGameObjectNow(roots_.back().get());
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  invokes_.clear();
  graveyard_.clear();
  if (g_current == this) g_current = previous_;
}

// Needs an existing engine, since the pointer is dereferenced unchecked; HasCurrent tells whether
// there is one.
Engine& Engine::Current() { return *g_current; }
bool Engine::HasCurrent() { return g_current != nullptr; }

// The hook first runs when the next Engine is built, not for the current one. Hooks are never
// removed, so whatever they capture must last as long.
void Engine::AddResetHook(std::function<void()> fn) { ResetHooks().push_back(std::move(fn)); }

// Keeps systems_ sorted by stage, then order. The sort is stable, so equals run as added: orders
// 0, -1, 0 run the second first, then the first and third. Ids start at 1.
int Engine::AddSystem(Stage stage, std::function<void()> fn, int order) {
  int id = nextSystemId_++;
  systems_.push_back({id, stage, order, std::move(fn)});
  std::stable_sort(systems_.begin(), systems_.end(), [](const System& a, const System& b) {
    return a.stage != b.stage ? a.stage < b.stage : a.order < b.order;
  });
  return id;
}

void Engine::RemoveSystem(int id) {
  std::erase_if(systems_, [&](const System& s) { return s.id == id; });
}

// Because of the copy, a system removed by an earlier one still runs in this pass, and an added
// one first runs in the stage's next pass.
void Engine::RunSystems(Stage stage) {
  // A copy: a system may add or remove systems.
  std::vector<std::function<void()>> fns;
  for (const auto& s : systems_)
    if (s.stage == stage) fns.push_back(s.fn);
  for (auto& fn : fns) fn();
}

// ---- the frame ---------------------------------------------------------------------------------

void Engine::StepFrames(int frames, float delta) {
  for (int i = 0; i < frames && !quit_; ++i) Step(delta);
}

void Engine::Step(float unscaledDelta) {
  inFrame_ = true;
  // A negative delta counts as 0, so the clocks never run backwards.
  unscaledDelta = std::max(0.f, unscaledDelta);
  // Game time is clamped and scaled, real time is not: a 5 second hitch adds all 5 to
  // unscaledTime_ but at most maximumDeltaTime times the scale to time_. A scale of 0 or less
  // stops time_, yet Update still runs each frame.
  const double scaled = std::min(unscaledDelta, Time::maximumDeltaTime) * std::max(0.f, Time::timeScale);
  unscaledTime_ += unscaledDelta;
  time_ += scaled;
  Time::unscaledDeltaTime = unscaledDelta;
  Time::deltaTime = static_cast<float>(scaled);
  Time::unscaledTime = Time::realtimeSinceStartup = static_cast<float>(unscaledTime_);
  Time::time = static_cast<float>(time_);
  Time::timeAsDouble = time_;
  Time::unscaledTimeAsDouble = unscaledTime_;
  Time::timeSinceLevelLoad = static_cast<float>(time_ - levelLoadTime_);
  ++Time::frameCount;

  RunSystems(Stage::FrameStart);
  if (asyncLoad_ && !asyncLoad_->done_) {
    // The ticks give 0, 0.3, 0.6 and 0.9, so a load becomes ready in its fourth frame. The cap is
    // exactly the 0.9f that the end of Step compares with.
    asyncLoad_->progress_ = std::min(0.9f, 0.3f * static_cast<float>(asyncFrames_));
    ++asyncFrames_;
  }
  RunPendingStarts();

  // Time not used up carries over to the next frame. With frames of 1/60 s and a step of 0.02 s,
  // the first frame runs no step and the next five run one each. The small tolerance keeps
  // rounding from delaying a step that is due.
  fixedAccumulator_ += scaled;
  const double fixed = Time::fixedDeltaTime;
  while (fixed > 0 && fixedAccumulator_ + 1e-9 >= fixed) {
    fixedAccumulator_ -= fixed;
    FixedStep();
  }
  // FixedStep left the fixed step length in Time::deltaTime; Update needs the frame's own.
  Time::deltaTime = static_cast<float>(scaled);

  // A second pass, for components that the fixed steps created: they get Start before their first
  // Update.
  RunPendingStarts();
  // Indexed, with the count taken beforehand: Update may register components, which can reallocate
  // live_, and those wait for the next frame. Destroyed ones remain in the list until Compact, so
  // positions don't shift.
  for (size_t i = 0, n = live_.size(); i < n; ++i) {
    Component* c = live_[i];
    if (c->started_ && c->enabledCalled_ && !c->destroyed_) c->Update();
  }
  RunSystems(Stage::Update);
  TickInvokes();
  TickRoutines(RoutineWait::Kind::NextFrame);
  for (size_t i = 0, n = live_.size(); i < n; ++i) {
    Component* c = live_[i];
    if (c->started_ && c->enabledCalled_ && !c->destroyed_) c->LateUpdate();
  }
  RunSystems(Stage::LateUpdate);
  RunSystems(Stage::Render);
  TickRoutines(RoutineWait::Kind::EndOfFrame);
  RunSystems(Stage::FrameEnd);

  // Comes after the last callbacks of the frame, and before Compact, which frees what is destroyed
  // here.
  ProcessDestroys(true);
  Compact();

  if (asyncLoad_ && !asyncLoad_->done_ && asyncLoad_->progress_ >= 0.9f && asyncLoad_->allowSceneActivation) {
    // Keeps the operation alive and recognisable: the builder may call LoadSceneAsync and put a
    // new one in asyncLoad_, which must then not be reset.
    auto op = asyncLoad_;
    DoLoadScene(asyncScene_);
    op->progress_ = 1.f;
    op->done_ = true;
    if (asyncLoad_ == op) asyncLoad_.reset();
  }
  if (pendingScene_ >= 0) {
    // Cleared before loading, so that a LoadScene call made by the builder, still inside the
    // frame, is kept for the end of the next frame.
    int index = std::exchange(pendingScene_, -1);
    DoLoadScene(index);
  }
  inFrame_ = false;
}

void Engine::FixedStep() {
  Time::inFixedTimeStep = true;
  // Code in FixedUpdate that reads Time::deltaTime gets the fixed step; Step restores the frame's
  // value after the last one.
  Time::deltaTime = Time::fixedDeltaTime;
  fixedTime_ += Time::fixedDeltaTime;
  Time::fixedTime = static_cast<float>(fixedTime_);
  ++fixedStepCount_;
  Time::fixedStepCount = fixedStepCount_;
  for (size_t i = 0, n = live_.size(); i < n; ++i) {
    Component* c = live_[i];
    if (c->started_ && c->enabledCalled_ && !c->destroyed_) c->FixedUpdate();
  }
  RunSystems(Stage::FixedStep);
  TickRoutines(RoutineWait::Kind::FixedStep);
  Time::inFixedTimeStep = false;
}

// Components that are inactive or disabled stay queued and get Start in the first pass that finds
// them active. started_ is set before the call, so Start runs once.
void Engine::RunPendingStarts() {
  // Start may add components, whose Start is due in the same pass.
  for (size_t i = 0; i < starts_.size(); ++i) {
    Component* c = starts_[i];
    if (c->IsDestroyed() || c->started_) continue;
    if (!c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->Start();
  }
  std::erase_if(starts_, [](Component* c) { return c->IsDestroyed() || c->started_; });
}

// ---- components ---------------------------------------------------------------------------------

void Engine::Register(Component* c) {
  live_.push_back(c);
  if (constructionDepth_ > 0)
    constructed_.push_back(c);
  else
    CallAwakeAndEnable(c);
}

// Brings a component as far as its state allows and can be called repeatedly: awoken_ makes Awake
// run once, startQueued_ queues Start once, and enabledCalled_ pairs each OnEnable with one
// OnDisable.
void Engine::CallAwakeAndEnable(Component* c) {
  if (c->IsDestroyed() || !c->gameObject_->activeInHierarchy()) return;
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
    if (!c->startQueued_) {
      c->startQueued_ = true;
      starts_.push_back(c);
    }
  }
  // Checked again because Awake may have destroyed the object or switched it off; OnEnable then
  // waits for a later activation.
  if (c->IsDestroyed() || !c->gameObject_->activeInHierarchy()) return;
  if (c->enabled_ && !c->enabledCalled_) {
    c->enabledCalled_ = true;
    c->OnEnable();
  }
}

// Only the close that brings the depth to 0 does the work; a close without an open batch does
// nothing. A component listed twice is harmless, since CallAwakeAndEnable's flags skip what was
// done.
void Engine::EndConstruction() {
  if (constructionDepth_ == 0 || --constructionDepth_ > 0) return;
  // Awake may build more objects: run until the list is drained.
  for (size_t i = 0; i < constructed_.size(); ++i) CallAwakeAndEnable(constructed_[i]);
  constructed_.clear();
}

// Lists an object's own components before those of its children. Callers walk this snapshot
// because callbacks may change the component and child lists.
void Engine::CollectSubtree(GameObject* go, std::vector<Component*>& out) const {
  for (const auto& c : go->components_)
    if (!c->IsDestroyed()) out.push_back(c.get());
  for (const auto& child : go->transform_.children_) CollectSubtree(child.get(), out);
}

// The list also holds components below children that are still inactive themselves;
// CallAwakeAndEnable skips those.
void Engine::OnActivated(GameObject* go) {
  std::vector<Component*> list;
  CollectSubtree(go, list);
  if (constructionDepth_ > 0) {
    constructed_.insert(constructed_.end(), list.begin(), list.end());
    return;
  }
  for (Component* c : list) CallAwakeAndEnable(c);
}

// Routines of the whole subtree end for good: activating the object again does not resume them.
void Engine::OnDeactivated(GameObject* go) {
  std::vector<Component*> list;
  CollectSubtree(go, list);
  for (Component* c : list) {
    StopRoutines(c);
    if (c->enabledCalled_ && !c->IsDestroyed()) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
  }
}

void Engine::EnableComponent(Component* c) {
  if (c->IsDestroyed() || !c->gameObject_->activeInHierarchy()) return;
  if (constructionDepth_ > 0)
    constructed_.push_back(c);
  else
    CallAwakeAndEnable(c);
}

// Leaves the component's routines running, as TickRoutines asks only whether the game object is
// active.
void Engine::DisableComponent(Component* c) {
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->OnDisable();
  }
}

// Records the state and tells the components; Step does not read the flag, so frames go on while
// the caller keeps stepping.
void Engine::SetApplicationPaused(bool paused) {
  paused_ = paused;
  for (size_t i = 0, n = live_.size(); i < n; ++i)
    if (live_[i]->isActiveAndEnabled()) live_[i]->OnApplicationPause(paused);
}

// ---- destruction -------------------------------------------------------------------------------

void Engine::RequestDestroy(Object* o, float delay) {
  // Due in scaled game time, so a time scale of 0 holds back a delayed destroy. With no delay it
  // is due at the end of the current frame. The raw pointer may be used only while the weak one
  // has not expired.
  destroys_.push_back({o->weak_from_this(), o, time_ + std::max(0.f, delay)});
}

void Engine::ProcessDestroys(bool /*endOfFrame*/) {
  // Due entries are moved out first, because OnDestroy may request more and grow destroys_; those
  // wait for the next frame's end. The second check skips objects that went down with an earlier
  // entry, such as a child with its parent.
  std::vector<PendingDestroy> due;
  std::erase_if(destroys_, [&](const PendingDestroy& d) {
    if (d.weak.expired()) return true;
    if (d.due <= time_ + 1e-9) {
      due.push_back(d);
      return true;
    }
    return false;
  });
  for (auto& d : due)
    if (!d.weak.expired() && !d.object->IsDestroyed()) DestroyNow(d.object);
}

void Engine::DestroyNow(Object* o) {
  if (auto* go = dynamic_cast<GameObject*>(o))
    DestroyGameObjectNow(go);
  else if (auto* c = dynamic_cast<Component*>(o))
    DestroyComponentNow(c);
}

// Calls every OnDisable, then every OnDestroy, and only then flags and unlinks, so these callbacks
// still find the subtree in place. OnDestroy goes only to components that had Awake.
void Engine::DestroyGameObjectNow(GameObject* go) {
  if (go->IsDestroyed()) return;
  std::vector<Component*> list;
  CollectSubtree(go, list);
  for (Component* c : list) {
    StopRoutines(c);
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
  }
  for (Component* c : list)
    if (c->awoken_ && !c->IsDestroyed()) c->OnDestroy();
  for (Component* c : list) {
    c->destroyed_ = true;
    CancelInvokes(c, "", true);
  }
  std::function<void(GameObject*)> mark = [&](GameObject* g) {
    g->destroyed_ = true;
    for (const auto& child : g->transform_.children_) mark(child.get());
  };
  mark(go);

  // Takes ownership from the parent or the root list and hands it to graveyard_; dropping it here
  // would free objects whose methods may still be on the call stack.
  std::shared_ptr<GameObject> self;
  if (Transform* parent = go->transform_.parent_) {
    auto& kids = parent->children_;
    auto it = std::find_if(kids.begin(), kids.end(), [&](const auto& k) { return k.get() == go; });
    if (it != kids.end()) {
      self = std::move(*it);
      kids.erase(it);
    }
  } else {
    self = TakeRoot(go);
  }
  if (self) graveyard_.push_back(std::move(self));
}

void Engine::DestroyComponentNow(Component* c) {
  if (c->IsDestroyed()) return;
  StopRoutines(c);
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->OnDisable();
  }
  if (c->awoken_) c->OnDestroy();
  c->destroyed_ = true;
  CancelInvokes(c, "", true);
  auto& list = c->gameObject_->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& k) { return k.get() == c; });
  if (it != list.end()) {
    graveyard_.push_back(std::move(*it));
    list.erase(it);
  }
}

// The order matters: the raw pointer lists are purged while IsDestroyed can still be read, and
// routine frames go while their owners exist. Clearing graveyard_ frees the objects and so comes
// last.
void Engine::Compact() {
  std::erase_if(live_, [](Component* c) { return c->IsDestroyed(); });
  std::erase_if(starts_, [](Component* c) { return c->IsDestroyed(); });
  std::erase_if(constructed_, [](Component* c) { return c->IsDestroyed(); });
  SweepRoutines();
  std::erase_if(invokes_, [](const PendingInvoke& i) { return i.cancelled || !i.owner; });
  graveyard_.clear();
}

// Takes over ownership. A negative index, or one at or past the end, appends.
void Engine::AddRoot(std::shared_ptr<GameObject> go, int index) {
  go->transform_.parent_ = nullptr;
  if (index < 0 || index >= static_cast<int>(roots_.size()))
    roots_.push_back(std::move(go));
  else
    roots_.insert(roots_.begin() + index, std::move(go));
}

// Hands ownership to the caller, who must keep the result or the object is freed; null when the
// object is not a root.
std::shared_ptr<GameObject> Engine::TakeRoot(GameObject* go) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == go; });
  if (it == roots_.end()) return nullptr;
  auto self = std::move(*it);
  roots_.erase(it);
  return self;
}

// ---- scenes ------------------------------------------------------------------------------------

void Engine::RegisterScene(int buildIndex, std::string name, std::function<void()> builder) {
  // Registering an index again replaces the scene. Skipped indexes become entries without a
  // builder: index 3 alone makes sceneCount 4, and loading 0 to 2 is refused.
  if (buildIndex < 0) return;
  if (static_cast<int>(scenes_.size()) <= buildIndex) scenes_.resize(buildIndex + 1);
  scenes_[buildIndex] = {std::move(name), std::move(builder)};
}

std::string Engine::activeSceneName() const {
  return activeScene_ >= 0 && activeScene_ < sceneCount() ? scenes_[activeScene_].name : std::string();
}

void Engine::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount() || !scenes_[buildIndex].builder) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
    return;
  }
  // Loading destroys objects and routine frames, so it must not happen under a running callback or
  // routine. Of several requests in one frame the last wins. A routine started between frames has
  // its request held until the end of the next Step.
  if (inFrame_ || resumeDepth_ > 0)
    pendingScene_ = buildIndex;
  else
    DoLoadScene(buildIndex);
}

// A refused index still returns an operation, never null, but it stays at progress 0 and not done.
// A new request takes the place of one in progress, which then no longer advances.
std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  if (buildIndex < 0 || buildIndex >= sceneCount() || !scenes_[buildIndex].builder) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
    return op;
  }
  asyncLoad_ = op;
  asyncScene_ = buildIndex;
  asyncFrames_ = 0;
  return op;
}

namespace {
// Counts for the process, not per engine, so a new Engine does not set it back.
int g_sceneLoads = 0;
}  // namespace

int Engine::SceneLoads() { return g_sceneLoads; }

void Engine::DoLoadScene(int buildIndex) {
  ++g_sceneLoads;
  // Collected first, since destroying a root erases it from roots_.
  std::vector<GameObject*> doomed;
  for (const auto& r : roots_)
    if (!r->keepAlive_) doomed.push_back(r.get());
  for (GameObject* go : doomed) DestroyGameObjectNow(go);
  // Drops requests for the old scene's objects; delayed destroys of kept-alive ones remain.
  std::erase_if(destroys_, [](const PendingDestroy& d) { return d.weak.expired() || d.object->IsDestroyed(); });
  Compact();

  activeScene_ = buildIndex;
  levelLoadTime_ = time_;
  Time::timeSinceLevelLoad = 0.f;
  GameEvent("sceneLoad").Add("index", buildIndex).Add("name", scenes_[buildIndex].name).Emit();
  auto builder = scenes_[buildIndex].builder;  // the builder may register scenes
  // One batch around the builder: no component of the new scene gets Awake until the builder has
  // returned.
  BeginConstruction();
  builder();
  EndConstruction();
  // A scene's load frees the last scene's meshes, bodies and the driver's buffers of them and
  // allocates the new ones, whose pieces land in and around the old ones' holes: the allocator
  // keeps the pages of those holes, and a process playing level after level grew by a megabyte
  // every few levels. Giving free pages back to the system here keeps it flat.
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// ---- templates ---------------------------------------------------------------------------------

void Engine::RegisterTemplate(std::string name, std::function<GameObject*()> factory) {
  // A name registered again replaces its factory, so names stay unique.
  for (auto& t : templates_)
    if (t.first == name) {
      t.second = std::move(factory);
      return;
    }
  templates_.emplace_back(std::move(name), std::move(factory));
}

bool Engine::HasTemplate(std::string_view name) const {
  return std::any_of(templates_.begin(), templates_.end(), [&](const auto& t) { return t.first == name; });
}

GameObject* Engine::Instantiate(std::string_view name, Transform* parent, bool worldPositionStays) {
  auto it = std::find_if(templates_.begin(), templates_.end(), [&](const auto& t) { return t.first == name; });
  if (it == templates_.end()) {
    Log::Error("No template named \"" + std::string(name) + "\"");
    return nullptr;
  }
  // Copied, because the factory may register templates and so reallocate templates_ while it runs.
  auto factory = it->second;
  BeginConstruction();
  GameObject* go = factory();
  if (go) {
    go->name += "(Clone)";
    // Parented before the batch closes, so Awake already sees the final parent.
    if (parent) go->transform()->SetParent(parent, worldPositionStays);
  }
  EndConstruction();
  return go;
}

GameObject* Engine::Instantiate(std::string_view name, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
  // An outer batch around the other overload: its own close only takes the depth from 2 to 1, so
  // Awake waits until position and rotation are set.
  BeginConstruction();
  GameObject* go = Instantiate(name, parent, false);
  if (go) go->transform()->SetPositionAndRotation(position, rotation);
  EndConstruction();
  return go;
}

// ---- routines ----------------------------------------------------------------------------------

RoutineId Engine::StartRoutine(Component* owner, Routine routine) {
  // From here the engine owns the coroutine frame and must destroy it on failure. An id of 0 means
  // that no routine is running.
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  if (!owner || owner->IsDestroyed() || !owner->gameObject()->activeInHierarchy()) {
    Log::Error("Coroutine couldn't be started because the game object is inactive");
    h.destroy();
    return 0;
  }
  RoutineId id = nextRoutineId_++;
  // A std::list keeps the reference below valid when the routine's first part starts further
  // routines.
  routines_.push_back({id, Ref<Component>(owner), owner, h});
  // Run at once to the first wait, as the engine's routines do.
  auto& r = routines_.back();
  h.promise().wait = {};
  if (Resume(r, RoutineWait::Kind::None)) r.dead = true;
  return id;
}

// Only marks: a routine may stop itself, and its frame must not be destroyed while it runs.
// SweepRoutines frees it later.
void Engine::StopRoutine(RoutineId id) {
  for (auto& r : routines_)
    if (r.id == id) r.dead = true;
}

// Compares the plain pointer, which is never dereferenced.
void Engine::StopRoutines(const Component* owner) {
  for (auto& r : routines_)
    if (r.ownerRaw == owner) r.dead = true;
}

namespace {
// Timed and conditional waits are checked only in the NextFrame phase, so they end on a frame, not
// in between. The frame and fixed-step tests are strict: a wait holding frame 10 ends in frame 11
// at the earliest. An Until without a condition never ends.
bool WaitIsOver(const RoutineWait& w, RoutineWait::Kind phase, double time, double unscaled, int fixedSteps) {
  using K = RoutineWait::Kind;
  switch (w.kind) {
    case K::None: return true;
    case K::NextFrame: return phase == K::NextFrame && Time::frameCount > w.frame;
    case K::Seconds: return phase == K::NextFrame && time + 1e-9 >= w.until;
    case K::RealSeconds: return phase == K::NextFrame && unscaled + 1e-9 >= w.until;
    case K::Until: return phase == K::NextFrame && w.condition && w.condition();
    case K::EndOfFrame: return phase == K::EndOfFrame;
    case K::FixedStep: return phase == K::FixedStep && fixedSteps > w.frame;
    // Resume goes to the innermost routine, so a parent continues when its child finishes, not
    // through this test.
    case K::Child: return false;
  }
  return false;
}
}  // namespace

// Resumes the innermost routine of the chain if its wait is over; returns true when the whole
// chain has finished.
bool Engine::Resume(RunningRoutine& r, RoutineWait::Kind phase) {
  Routine::Handle h = r.handle;
  while (h.promise().child) h = h.promise().child;
  if (!WaitIsOver(h.promise().wait, phase, time_, unscaledTime_, fixedStepCount_)) return false;
  h.promise().wait = {};
  // Counts through a destructor, so the depth also drops when an exception leaves resume().
  struct Depth {
    int& d;
    explicit Depth(int& x) : d(x) { ++d; }
    ~Depth() { --d; }
  } depth(resumeDepth_);
  h.resume();
  // A finished child hands over to its parent in the same pass. If A awaits B and B awaits C, the
  // end of C resumes B at once, and if B ends too, A follows. When the parent awaits a new child,
  // the loop looks at that one next.
  while (h.done()) {
    if (h == r.handle) return true;
    Routine::Handle parent = h.promise().parent;
    parent.promise().child = nullptr;
    parent.promise().wait = {};
    h = parent;
    h.resume();  // ends the co_await; the awaited Routine object frees the child frame
    // The resumed part may have stopped this routine or destroyed its owner; the frame is then
    // left for the sweep.
    if (r.dead) return false;
    while (!h.done() && h.promise().child) h = h.promise().child;
  }
  return false;
}

void Engine::TickRoutines(RoutineWait::Kind phase) {
  // Nothing is erased during the pass, so the iterator holds. Routines started meanwhile are
  // appended and visited in this pass too.
  for (auto it = routines_.begin(); it != routines_.end(); ++it) {
    RunningRoutine& r = *it;
    if (r.dead || !r.handle) continue;
    if (!r.owner || !r.owner->gameObject()->activeInHierarchy()) {
      r.dead = true;
      continue;
    }
    if (Resume(r, phase)) r.dead = true;
  }
  SweepRoutines();
}

// Destroying the outermost frame also destroys the awaited Routine objects in it, and with them
// the child frames. Must not run while a routine is executing.
void Engine::SweepRoutines() {
  for (auto it = routines_.begin(); it != routines_.end();) {
    if (it->dead) {
      if (it->handle) it->handle.destroy();
      it = routines_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- delayed calls -----------------------------------------------------------------------------

void Engine::AddInvoke(Component* owner, std::string action, std::function<void()> fn, float delay, float rate) {
  // Due in scaled game time, with a negative delay taken as 0. A rate above 0 makes the call
  // repeat.
  invokes_.push_back({Ref<Component>(owner), std::move(action), std::move(fn), time_ + std::max(0.f, delay), rate});
}

// With `all` the action name is ignored, and entries whose owner is gone are marked as well.
// Entries are not erased here, because TickInvokes may be walking the list by index.
void Engine::CancelInvokes(const Component* owner, std::string_view action, bool all) {
  for (auto& i : invokes_)
    if (i.owner.get() == owner || (!i.owner && all)) {
      if (all || i.action == action) i.cancelled = true;
    }
}

// An empty action matches whatever call the owner has pending.
bool Engine::IsInvoking(const Component* owner, std::string_view action) const {
  return std::any_of(invokes_.begin(), invokes_.end(), [&](const PendingInvoke& i) {
    return !i.cancelled && i.owner.get() == owner && (action.empty() || i.action == action);
  });
}

void Engine::TickInvokes() {
  // The count is fixed beforehand, so calls added by a callback wait for the next frame.
  for (size_t idx = 0, n = invokes_.size(); idx < n; ++idx) {
    if (invokes_[idx].cancelled) continue;
    Component* owner = invokes_[idx].owner;
    if (!owner) {
      invokes_[idx].cancelled = true;
      continue;
    }
    if (invokes_[idx].due > time_ + 1e-9) continue;
    // Copy out first: the call may add invokes and reallocate the list.
    auto fn = invokes_[idx].fn;
    std::string action = invokes_[idx].action;
    // Updated before the call, so the callback can cancel its own repeat. The next time counts
    // from the due time, not from now: due 1.0 at rate 0.5, run at 1.2, gives 1.5. After a long
    // frame, missed repeats catch up at one per frame.
    if (invokes_[idx].rate > 0)
      invokes_[idx].due += invokes_[idx].rate;
    else
      invokes_[idx].cancelled = true;
    if (fn)
      fn();
    else
      owner->CallAction(action);
  }
  std::erase_if(invokes_, [](const PendingInvoke& i) { return i.cancelled; });
}
