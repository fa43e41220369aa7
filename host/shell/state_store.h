#pragma once
// The application-state store: at most one value per type, shared by every thread.
// Lookups are serialised; a stored value lives until the application ends and is never moved,
// so a pointer from tryGet stays valid (synchronising use of the value itself is its owner's job).

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace shell {

class StateStore {
 public:
  // Stores value under its type; false (and nothing changes) if that type is already managed.
  template <class T>
  bool manage(T value) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)));
    if (inserted) it->second = std::make_shared<T>(std::move(value));
    return inserted;
  }

  // The value of type T, made with its default constructor on first use: for state that needs
  // no setup (counters, sets filled as the application runs).
  template <class T>
  T& obtain() {
    std::lock_guard lock(mutex_);
    auto& slot = values_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  template <class T>
  T* tryGet() {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace shell
