#pragma once
// A stand-in for the application's main loop and task pool, driven by the test thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "webhid/hid_service.h"

namespace webhid::test {

class TestLoop {
 public:
  ~TestLoop() { joinBackground(); }

  void post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(fn));
    changed_.notify_all();
  }

  void background(std::function<void()> fn) {
    std::lock_guard lock(threadsMutex_);
    threads_.emplace_back(std::move(fn));
  }

  void joinBackground() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(threadsMutex_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }

  // Runs main-thread tasks until pred holds; false after the (generous) time-out.
  bool runUntil(const std::function<bool()>& pred,
                std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return pred();
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }

  // Runs what is queued now and whatever that queues, until the loop is idle for a moment.
  void settle() {
    for (int idle = 0; idle < 3;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::milliseconds(30), [&] { return !tasks_.empty(); })) {
          ++idle;
          continue;
        }
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      idle = 0;
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;
};

// What became of one page request.
struct Outcome {
  bool settled = false;
  bool ok = false;
  nlohmann::json value;
  std::string error;
  int order = 0;  // settle order among all outcomes of a test
};

}  // namespace webhid::test
