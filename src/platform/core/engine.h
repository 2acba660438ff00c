#pragma once
// The frame loop, scenes by build index, templates and engine-wide systems.
//
// Frame order of Engine::Step: pending Start calls; fixed steps (FixedUpdate, then the FixedStep
// systems such as physics with its contact calls); Update; Update systems (tweens); routines and
// delayed calls; LateUpdate; LateUpdate systems; Render systems; end-of-frame routines; FrameEnd
// systems; deferred destruction; a requested scene load.
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"

class AsyncOperation {
 public:
  float progress() const { return progress_; }  // 0..1, reaches 1 when the scene is active
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;            // false holds the load at 0.9

 private:
  friend class Engine;
  float progress_ = 0.f;
  bool done_ = false;
};

class Engine {
 public:
  enum class Stage { FrameStart, FixedStep, Update, LateUpdate, Render, FrameEnd };

  Engine();  // becomes the current engine; resets the clock and every registered static
  ~Engine(); // destroys every object, kept-alive ones too
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool HasCurrent();

  // Advances one frame of `unscaledDelta` seconds.
  void Step(float unscaledDelta);
  // Steps `frames` frames of `delta` seconds each.
  void StepFrames(int frames, float delta = 1.f / 60.f);

  // Engine-wide systems (input, physics, tweens, rendering) hook into the frame here.
  int AddSystem(Stage stage, std::function<void()> fn, int order = 0);
  void RemoveSystem(int id);
  // Called by every new Engine, so module statics (singletons, caches) start fresh in tests.
  static void AddResetHook(std::function<void()> fn);

  void SetApplicationPaused(bool paused);  // OnApplicationPause on every active component
  bool applicationPaused() const { return paused_; }
  void Quit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  // Scenes. Builders create a scene's objects; they are registered by the game.
  void RegisterScene(int buildIndex, std::string name, std::function<void()> builder);
  int sceneCount() const { return static_cast<int>(scenes_.size()); }
  int activeSceneIndex() const { return activeScene_; }
  std::string activeSceneName() const;
  // Replaces the scene at the end of this frame (at once when called between frames).
  void LoadScene(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  // Scenes loaded in this process so far, by every engine: caches that hold a scene's resources
  // drop what is no longer used when this changes.
  static int SceneLoads();

  // Templates: factories that build an object (with children and components) by name.
  void RegisterTemplate(std::string name, std::function<GameObject*()> factory);
  bool HasTemplate(std::string_view name) const;
  // Builds a copy named "<name>(Clone)"; Awake runs once the whole copy is built and placed.
  GameObject* Instantiate(std::string_view name, Transform* parent = nullptr, bool worldPositionStays = false);
  GameObject* Instantiate(std::string_view name, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);

  // Construction batches: components added inside one get Awake/OnEnable when the outermost
  // batch closes, after their fields were set. Templates and scene builders run inside one.
  void BeginConstruction() { ++constructionDepth_; }
  void EndConstruction();

  const std::vector<std::shared_ptr<GameObject>>& roots() const { return roots_; }

  // ---- used by the object model --------------------------------------------------------------
  void Register(Component* c);
  void OnActivated(GameObject* go);
  void OnDeactivated(GameObject* go);
  void RequestDestroy(Object* o, float delay);
  void DestroyNow(Object* o);
  void AddRoot(std::shared_ptr<GameObject> go, int index = -1);
  std::shared_ptr<GameObject> TakeRoot(GameObject* go);
  RoutineId StartRoutine(Component* owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutines(const Component* owner);
  void AddInvoke(Component* owner, std::string action, std::function<void()> fn, float delay, float rate);
  void CancelInvokes(const Component* owner, std::string_view action, bool all);
  bool IsInvoking(const Component* owner, std::string_view action) const;
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);

 private:
  struct System { int id; Stage stage; int order; std::function<void()> fn; };
  struct Scene { std::string name; std::function<void()> builder; };
  struct RunningRoutine { RoutineId id; Ref<Component> owner; const Component* ownerRaw; Routine::Handle handle; bool dead = false; };
  struct PendingInvoke { Ref<Component> owner; std::string action; std::function<void()> fn; double due; float rate; bool cancelled = false; };
  struct PendingDestroy { std::weak_ptr<const Object> weak; Object* object; double due; };

  void RunSystems(Stage stage);
  void RunPendingStarts();
  void FixedStep();
  void TickRoutines(RoutineWait::Kind phase);
  bool Resume(RunningRoutine& r, RoutineWait::Kind phase);
  void SweepRoutines();
  void CollectSubtree(GameObject* go, std::vector<Component*>& out) const;
  void TickInvokes();
  void ProcessDestroys(bool endOfFrame);
  void CallAwakeAndEnable(Component* c);
  void DestroyGameObjectNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void DoLoadScene(int buildIndex);
  void Compact();

  std::vector<std::shared_ptr<GameObject>> roots_;
  std::vector<Component*> live_;      // registration order; compacted at end of frame
  std::vector<Component*> starts_;    // waiting for their Start
  std::vector<Component*> constructed_;
  std::vector<std::shared_ptr<Object>> graveyard_;  // destroyed, freed at end of frame
  std::vector<System> systems_;
  std::vector<Scene> scenes_;
  std::vector<std::pair<std::string, std::function<GameObject*()>>> templates_;
  std::list<RunningRoutine> routines_;
  std::vector<PendingInvoke> invokes_;
  std::vector<PendingDestroy> destroys_;
  std::shared_ptr<AsyncOperation> asyncLoad_;
  int asyncScene_ = -1;
  int asyncFrames_ = 0;
  int pendingScene_ = -1;
  int activeScene_ = -1;
  int constructionDepth_ = 0;
  int nextSystemId_ = 1;
  int fixedStepCount_ = 0;
  int resumeDepth_ = 0;  // > 0 while a routine runs: scene loads wait for the frame's end
  RoutineId nextRoutineId_ = 1;
  double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0, fixedAccumulator_ = 0, levelLoadTime_ = 0;
  bool inFrame_ = false;
  bool paused_ = false;
  bool quit_ = false;
  bool tearingDown_ = false;
  Engine* previous_ = nullptr;  // the engine that was current before this one
};

// Scene access in the engine's usual spelling.
namespace SceneManager {
inline void LoadScene(int buildIndex) { Engine::Current().LoadScene(buildIndex); }
inline std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex) { return Engine::Current().LoadSceneAsync(buildIndex); }
inline int ActiveSceneIndex() { return Engine::Current().activeSceneIndex(); }
}  // namespace SceneManager

template <class T>
T* Object::FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  for (const auto& root : Engine::Current().roots()) {
    root->Walk<T>(includeInactive, [&](T* t) {
      found = t;
      return false;
    });
    if (found) break;
  }
  return found;
}

template <class T>
std::vector<T*> Object::FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  for (const auto& root : Engine::Current().roots())
    root->Walk<T>(includeInactive, [&](T* t) {
      out.push_back(t);
      return true;
    });
  return out;
}

// Instantiate a template by its registered name, in the engine's usual spelling.
inline GameObject* Instantiate(std::string_view templateName, Transform* parent = nullptr,
                               bool worldPositionStays = false) {
  return Engine::Current().Instantiate(templateName, parent, worldPositionStays);
}
inline GameObject* Instantiate(std::string_view templateName, const Vector3& position, const Quaternion& rotation,
                               Transform* parent = nullptr) {
  return Engine::Current().Instantiate(templateName, position, rotation, parent);
}
