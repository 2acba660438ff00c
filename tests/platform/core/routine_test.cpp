/*
 * Runs coroutines on a Script component and checks in which frame each kind of wait resumes and
 * what ends a routine early. Routines write tagged lines, many with the frame number, to the
 * script's own log, and the tests compare that log after stepping. StartCoroutine runs the body at
 * once up to its first wait, so frame 0 entries appear before any Step().
 */
#include <string>
#include <vector>

#include "support/headless_engine.h"

namespace {

struct Script : Component {
  std::vector<std::string> log;
  bool flag = false;
  int lateFrame = -1;

  // Adds a line per frame while the component is enabled, as a marker for ordering; tests filter
  // it out with Without().
  void LateUpdate() override { log.push_back("late@" + std::to_string(Time::frameCount)); }

  Routine Waits() {
    log.push_back("start@" + std::to_string(Time::frameCount));
    co_await NextFrame();
    log.push_back("next@" + std::to_string(Time::frameCount));
    co_await WaitForSeconds(1.f);
    log.push_back("1s@" + std::to_string(Time::frameCount));
    // The condition reads flag through this, so the script must outlive the suspended routine.
    co_await WaitUntil([this] { return flag; });
    log.push_back("until@" + std::to_string(Time::frameCount));
    co_await WaitForEndOfFrame();
    log.push_back("eof@" + std::to_string(Time::frameCount));
  }

  // Waits n times, so Child(0) returns without ever suspending and its parent continues directly.
  Routine Child(int n) {
    for (int i = 0; i < n; ++i) {
      log.push_back("child" + std::to_string(i));
      co_await NextFrame();
    }
  }
  Routine Parent() {
    log.push_back("parent-in");
    co_await Child(2);
    log.push_back("parent-mid");
    co_await Child(0);  // finishes at once
    log.push_back("parent-out");
  }
  // Never returns, so only something outside can end it.
  Routine Forever() {
    for (;;) {
      log.push_back("tick");
      co_await NextFrame();
    }
  }
  Routine RealTime() {
    co_await WaitForSecondsRealtime(0.5f);
    log.push_back("real@" + std::to_string(Time::frameCount));
  }
};

using Lines = std::vector<std::string>;

class RoutineTest : public EngineTest {
 protected:
  Script* Make() { return GameObject::Create("s")->AddComponent<Script>(); }
  static Lines Without(const Lines& in, const std::string& prefix) {
    Lines out;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (const auto& l : in)
      if (l.rfind(prefix, 0) != 0) out.push_back(l);
    return out;
  }
};

TEST_F(RoutineTest, WaitsResumeAtTheRightFrame) {
  Script* s = Make();
  s->StartCoroutine(s->Waits());
  EXPECT_EQ(s->log, (Lines{"start@0"}));  // runs at once to its first wait
  Step();                                  // frame 1
  Step(60);                                // one second of game time later: frame 61
  s->flag = true;
  Step();
  Lines got = Without(s->log, "late@");
  EXPECT_EQ(got, (Lines{"start@0", "next@1", "1s@61", "until@62", "eof@62"}));
  // End-of-frame resumes after LateUpdate of the same frame.
  auto late = std::find(s->log.begin(), s->log.end(), "late@62");
  auto eof = std::find(s->log.begin(), s->log.end(), "eof@62");
  EXPECT_LT(late, eof);
}

TEST_F(RoutineTest, SecondsUseScaledTimeRealtimeDoesNot) {
  Script* s = Make();
  // Already true, so the WaitUntil step is held up by nothing but the frame it is checked in.
  s->flag = true;
  Time::timeScale = 0.f;
  s->StartCoroutine(s->Waits());
  s->StartCoroutine(s->RealTime());
  Step(120);
  Lines got = Without(s->log, "late@");
  // With game time frozen, the one-second wait never ends, while the realtime wait is over after
  // 0.5 * 60 = 30 frames.
  EXPECT_EQ(got, (Lines{"start@0", "next@1", "real@30"}));
  Time::timeScale = 1.f;
  Step(60);  // the second of game time is over in the 60th frame, the condition in the next
  got = Without(s->log, "late@");
  EXPECT_EQ(got.back(), "1s@180");
  Step();
  got = Without(s->log, "late@");
  EXPECT_EQ(got.back(), "eof@181");
}

TEST_F(RoutineTest, NestedRoutinesRunInOrder) {
  Script* s = Make();
  s->StartCoroutine(s->Parent());
  // child0 is logged on start and child1 a frame later; parent-mid must wait until the child has
  // returned.
  Step(3);
  Lines got = Without(s->log, "late@");
  EXPECT_EQ(got, (Lines{"parent-in", "child0", "child1", "parent-mid", "parent-out"}));
}

TEST_F(RoutineTest, RoutinesStopWithTheirObject) {
  Script* s = Make();
  s->StartCoroutine(s->Forever());
  Step(2);
  // One tick on start and one for each of the two frames.
  EXPECT_EQ(Without(s->log, "late@").size(), 3u);

  s->SetEnabled(false);  // disabling the component does not stop its routines
  Step();
  EXPECT_EQ(Without(s->log, "late@").size(), 4u);

  s->gameObject()->SetActive(false);
  // Deactivating the object ended the routine for good; activating it again does not resume it, so
  // the count stays at 4.
  s->gameObject()->SetActive(true);
  Step(3);
  EXPECT_EQ(Without(s->log, "late@").size(), 4u);

  RoutineId id = s->StartCoroutine(s->Forever());
  Step();
  s->StopCoroutine(id);
  Step(3);
  // The new routine adds one tick on start and one in its single frame, 4 + 2 = 6, and none after
  // the stop.
  EXPECT_EQ(Without(s->log, "late@").size(), 6u);

  s->StartCoroutine(s->Parent());
  Object::Destroy(s->gameObject());
  Step(5);  // the nested frames are freed with their parent; sanitizers watch this
}

TEST_F(RoutineTest, InactiveObjectCannotStartRoutines) {
  Script* s = Make();
  s->gameObject()->SetActive(false);
  LogCapture log;
  // Id 0 means nothing was started; the body does not run even to its first line.
  EXPECT_EQ(s->StartCoroutine(s->Forever()), 0u);
  EXPECT_TRUE(log.Has(Log::Level::Error, "inactive"));
  EXPECT_TRUE(s->log.empty());
}

}  // namespace
