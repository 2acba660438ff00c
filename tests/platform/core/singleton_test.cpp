/*
 * Checks which instance wins when scenes are loaded repeatedly: a kept manager, one renewed with
 * each scene, and a MonoSingleton made on demand. The static handles are weak, so a destroyed
 * owner empties its slot and the next copy can claim it.
 */
#include "support/headless_engine.h"

namespace {

struct Manager : Component {
  static inline Ref<Manager> instance;
  int loads = 0;
  void Awake() override {
    // A later copy must leave before the next line, or it too would be kept across scene loads.
    if (!ClaimSceneSingleton(instance, this)) return;
    Object::DontDestroyOnLoad(gameObject());
    ++loads;
  }
};

struct SceneOnly : Component {
  static inline Ref<SceneOnly> instance;
  void Awake() override { ClaimSceneSingleton(instance, this); }
};

struct Service : MonoSingleton<Service> {
  int value = 0;
};

class SingletonTest : public EngineTest {
 protected:
  void SetUp() override {
    engine.RegisterScene(0, "menu", [] {
      GameObject::Create("Manager")->AddComponent<Manager>();
      GameObject::Create("SceneOnly")->AddComponent<SceneOnly>();
    });
    engine.RegisterScene(1, "level", [] { GameObject::Create("SceneOnly")->AddComponent<SceneOnly>(); });
  }
};

TEST_F(SingletonTest, FirstProfileStoreStaysAndLaterCopiesDestroyThemselves) {
  engine.LoadScene(0);
  Manager* first = Manager::instance;
  ASSERT_NE(first, nullptr);
  engine.LoadScene(1);
  engine.LoadScene(0);  // back to the menu: its new copy must go
  // The duplicate's destruction is deferred, so a frame must end before counting managers.
  Step();
  EXPECT_EQ(Manager::instance.get(), first);
  EXPECT_EQ(first->loads, 1);
  EXPECT_EQ(Object::FindObjectsOfType<Manager>().size(), 1u);
}

TEST_F(SingletonTest, ReloadedSceneRegistersItsNewManager) {
  engine.LoadScene(1);
  SceneOnly* first = SceneOnly::instance;
  engine.LoadScene(1);
  EXPECT_TRUE(SceneOnly::instance);
  EXPECT_NE(SceneOnly::instance.get(), first);
}

TEST_F(SingletonTest, MonoSingletonIsCreatedOnFirstUseAndSurvives) {
  engine.LoadScene(0);
  // True before any instance exists: it turns false only after one has been destroyed.
  EXPECT_TRUE(Service::IsLive());
  Service* s = Service::Instance();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->gameObject()->name, "Service");
  s->value = 5;
  engine.LoadScene(1);
  EXPECT_EQ(Service::Instance(), s);
  EXPECT_EQ(Service::Instance()->value, 5);
  Object::DestroyImmediate(s->gameObject());
  EXPECT_FALSE(Service::IsLive());
  EXPECT_EQ(Service::Instance(), nullptr);  // gone for the rest of the run
}

TEST_F(SingletonTest, MonoSingletonFoundInSceneIsNotKeptAlive) {
  engine.RegisterScene(2, "with", [] { GameObject::Create("holder")->AddComponent<Service>(); });
  engine.LoadScene(2);
  Service* s = Service::Instance();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->gameObject()->name, "holder");
  // An instance placed by a scene keeps its scene index instead of -1, so it goes when that scene
  // is replaced.
  EXPECT_EQ(s->gameObject()->sceneIndex(), 2);
}

TEST(SafetyActionTest, RunsOnlyWhenSet) {
  std::function<void()> none;
  std::function<void(int)> one = [](int) {};
  int sum = 0;
  std::function<void(int, int)> two = [&](int a, int b) { sum = a + b; };
  // Calling an empty std::function directly would throw std::bad_function_call; here it must do
  // nothing.
  SafetyAction::SafeInvoke(none);
  SafetyAction::SafeInvoke(one, 1);
  SafetyAction::SafeInvoke(two, 2, 3);
  EXPECT_EQ(sum, 5);
  std::function<void(int, int)> emptyTwo;
  SafetyAction::SafeInvoke(emptyTwo, 2, 3);
}

}  // namespace
