// A reply settles the page's promise exactly once, and never leaves it waiting.
#include <gtest/gtest.h>

#include <thread>

#include "shell/command.h"

namespace {

// Copies share one state: the first resolve through any copy runs the callback, and the later
// reject and rejectWith do nothing.
TEST(ReplyTest, SettlesOnceWhateverComesLater) {
  int calls = 0;
  bool lastOk = false;
  shell::Reply reply([&](bool ok, nlohmann::json) {
    ++calls;
    lastOk = ok;
  });
  shell::Reply copy = reply;
  copy.resolve(1);
  reply.reject("late");
  copy.rejectWith(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(lastOk);
  EXPECT_TRUE(reply.settled());
}

// When the last copy is destroyed while still unsettled, the callback runs with ok false.
TEST(ReplyTest, DroppedUnansweredReplyRejects) {
  std::optional<bool> ok;
  {
    shell::Reply reply([&](bool result, nlohmann::json) { ok = result; });
    shell::Reply copy = reply;
  }
  ASSERT_TRUE(ok.has_value());
  EXPECT_FALSE(*ok);
}

TEST(ReplyTest, RacingThreadsSettleItOnce) {
  std::atomic<int> calls{0};
  shell::Reply reply([&](bool, nlohmann::json) { ++calls; });
  std::vector<std::thread> threads;
  // Each thread captures its own copy by value, so the race is on the shared state behind the
  // copies.
  for (int i = 0; i < 8; ++i) threads.emplace_back([reply, i] { reply.resolve(i); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
