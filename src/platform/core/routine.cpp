/*
 * Connects co_await to the frame loop. Each wait function fills a RoutineWait, which Await stores
 * in the suspended routine's promise for the scheduler to check. Awaiting a Routine instead starts
 * it at once and links the two promises as parent and child.
 */
#include "platform/core/routine.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/core/time.h"

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrows the exception in flight to learn its type. Since nothing escapes from here, the
    // routine goes on to its final suspend and counts as done, so a parent continues after a
    // failed child too.
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("Routine failed: ") + e.what());
  } catch (...) {
    Log::Error("Routine failed");
  }
}

// The links are set before the child first runs, because it may suspend inside resume() and must
// already be tied to its caller. The handles stored here do not own the frame; the awaited Routine
// does.
bool Routine::await_suspend(Handle caller) {
  handle_.promise().parent = caller;
  caller.promise().child = handle_;
  caller.promise().wait = {};
  caller.promise().wait.kind = RoutineWait::Kind::Child;
  handle_.resume();
  if (handle_.done()) {
    caller.promise().child = nullptr;
    caller.promise().wait = {};
    return false;  // finished at once: the caller goes straight on
  }
  return true;
}

namespace routine_detail {
// The scheduler owns the timing; a wait only records what it waits for.
void Await::await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
}  // namespace routine_detail

namespace {
double Now() { return Time::timeAsDouble; }
}  // namespace

routine_detail::Await NextFrame() {
  RoutineWait w;
  w.kind = RoutineWait::Kind::NextFrame;
  w.frame = Time::frameCount;
  return {std::move(w)};
}

routine_detail::Await WaitForSeconds(float seconds) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::Seconds;
  // Stored as an absolute time: at 10.0 s, a wait of 2.5 ends at 12.5.
  w.until = Now() + seconds;
  return {std::move(w)};
}

routine_detail::Await WaitForSecondsRealtime(float seconds) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::RealSeconds;
  w.until = Time::unscaledTimeAsDouble + seconds;
  return {std::move(w)};
}

routine_detail::Await WaitUntil(std::function<bool()> condition) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::Until;
  w.condition = std::move(condition);
  return {std::move(w)};
}

routine_detail::Await WaitWhile(std::function<bool()> condition) {
  // The condition is moved into the closure, so it lives as long as the wait.
  return WaitUntil([c = std::move(condition)] { return !c(); });
}

routine_detail::Await WaitForEndOfFrame() {
  RoutineWait w;
  w.kind = RoutineWait::Kind::EndOfFrame;
  return {std::move(w)};
}

routine_detail::Await WaitForFixedUpdate() {
  RoutineWait w;
  w.kind = RoutineWait::Kind::FixedStep;
  w.frame = Time::fixedStepCount;
  return {std::move(w)};
}
