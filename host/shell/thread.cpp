#include "thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>

namespace shell {

namespace {
struct ThreadStart {
  std::string name;
  std::function<void()> job;
  JoinedThreadResult result;
};

void* threadMain(void* arg) {
  auto* start = static_cast<ThreadStart*>(arg);
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  try {
    start->job();
  } catch (const std::exception& e) {
    start->result = {JoinedThreadResult::Outcome::JobFailed, e.what()};
  } catch (...) {
    start->result = {JoinedThreadResult::Outcome::JobFailed, "unknown failure"};
  }
  if (start->result.outcome == JoinedThreadResult::Outcome::JobFailed) {
    std::fprintf(stderr, "thread '%s' failed: %s\n", start->name.c_str(), start->result.error.c_str());
  }
  return nullptr;
}
}  // namespace

JoinedThreadResult runOnJoinedThread(const std::string& name, std::size_t stackBytes,
                                     std::function<void()> job) {
  ThreadStart start{name, std::move(job), {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, threadMain, &start);
  pthread_attr_destroy(&attr);
  if (rc != 0) return {JoinedThreadResult::Outcome::SpawnFailed, std::strerror(rc)};
  pthread_join(thread, nullptr);
  return std::move(start.result);
}

}  // namespace shell
