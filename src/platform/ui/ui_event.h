#pragma once
// A list of listeners that a widget calls when something happens (a click, a new value).
#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // Adds a listener; the id removes it again.
  int AddListener(Listener fn) {
    listeners_.push_back({nextId_, std::move(fn)});
    return nextId_++;
  }
  void RemoveListener(int id) { std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; }); }
  void RemoveAllListeners() { listeners_.clear(); }

  // Calls every listener in the order they were added. A listener may add or remove listeners;
  // the call in progress goes to the ones there when it began.
  void Invoke(Args... args) const {
    const auto copy = listeners_;
    for (const auto& e : copy)
      if (e.fn) e.fn(args...);
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int nextId_ = 1;
};
