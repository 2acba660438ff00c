#pragma once
// Routines: timed sequences written as C++20 coroutines. A routine yields with co_await on one of
// the waits below and is resumed by the frame loop. Write routines as member functions of a
// component (Routine Foo()), never as temporary lambdas: the lambda's captures would dangle.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

using RoutineId = std::uint64_t;

struct RoutineWait {
  enum class Kind { None, NextFrame, Seconds, RealSeconds, Until, EndOfFrame, FixedStep, Child };
  Kind kind = Kind::None;
  double until = 0;              // target Time::time / realtime for the timed waits
  int frame = 0;                 // frame at which the wait began
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::coroutine_handle<promise_type> child;   // a nested routine this one waits for
    std::coroutine_handle<promise_type> parent;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, nullptr);
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  Handle Release() { return std::exchange(handle_, nullptr); }

  // co_await another routine: it runs now and the caller goes on once it has finished.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  bool await_suspend(Handle caller);
  void await_resume() noexcept {}

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = nullptr;
  }
  Handle handle_;
};

namespace routine_detail {
// Stores the wait in the suspending routine's promise; the scheduler checks it every frame.
struct Await {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() noexcept {}
};
}  // namespace routine_detail

// Resume in the next frame's routine step.
routine_detail::Await NextFrame();
// Resume once this many seconds of scaled game time have passed.
routine_detail::Await WaitForSeconds(float seconds);
// Resume once this many seconds of unscaled time have passed.
routine_detail::Await WaitForSecondsRealtime(float seconds);
// Resume in the first routine step in which the condition holds.
routine_detail::Await WaitUntil(std::function<bool()> condition);
routine_detail::Await WaitWhile(std::function<bool()> condition);
// Resume after this frame has been rendered.
routine_detail::Await WaitForEndOfFrame();
// Resume after the next fixed step.
routine_detail::Await WaitForFixedUpdate();
