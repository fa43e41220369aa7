// The hot-plug watch's loop against stand-in sources: messages reach the service, and a socket
// that reports an error without data is replaced rather than polled again and again.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "webhid/backend/hidraw_backend.h"

namespace webhid {
namespace {

using namespace std::chrono_literals;

// Pipes stand in for the netlink socket: a readable end with a byte per message, and the write
// end of a pipe whose reader is gone, which poll reports as an error and never as data.
class PipeSource : public HotplugSource {
 public:
  explicit PipeSource(bool startBroken) {
    if (startBroken) {
      int p[2];
      EXPECT_EQ(::pipe(p), 0);
      ::close(p[0]);
      fd_ = p[1];
    } else {
      openQuiet();
    }
  }
  ~PipeSource() override {
    if (fd_ >= 0) ::close(fd_);
    if (feed_ >= 0) ::close(feed_);
  }
  int fd() override { return fd_; }
  std::optional<HotplugEvent> receive() override {
    char c;
    if (::read(fd_, &c, 1) != 1) return std::nullopt;
    ++received;
    return HotplugEvent{c == '+' ? HotplugEvent::Kind::Added : HotplugEvent::Kind::Removed, "/dev/hidraw0"};
  }
  bool reopen() override {
    ++reopens;
    ::close(fd_);
    if (feed_ >= 0) ::close(feed_);
    openQuiet();
    return true;
  }
  void send(char c) { ASSERT_EQ(::write(feed_, &c, 1), 1); }

  std::atomic<int> reopens{0};
  std::atomic<int> received{0};

 private:
  void openQuiet() {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    fd_ = p[0];
    feed_ = p[1];
  }
  int fd_ = -1;
  int feed_ = -1;
};

template <typename Predicate>
bool eventually(Predicate done) {
  for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(10ms);
  return done();
}

struct LoopRun {
  explicit LoopRun(HotplugSource& source) : wake(eventfd(0, EFD_CLOEXEC)) {
    thread = std::thread([this, &source] {
      runHotplugLoop(source, wake, [this](HotplugEvent e) { kinds.push_back(e.kind); });
    });
  }
  void stop() {
    const std::uint64_t one = 1;
    EXPECT_EQ(::write(wake, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    thread.join();
    ::close(wake);
  }
  int wake;
  std::vector<HotplugEvent::Kind> kinds;  // only touched by the loop until stop()
  std::thread thread;
};

TEST(HotplugLoop, PassesPlugsAndUnplugsOnUntilWoken) {
  PipeSource source(false);
  LoopRun run(source);
  source.send('+');
  source.send('-');
  EXPECT_TRUE(eventually([&] { return source.received == 2; }));
  run.stop();
  EXPECT_EQ(run.kinds, (std::vector{HotplugEvent::Kind::Added, HotplugEvent::Kind::Removed}));
  EXPECT_EQ(source.reopens, 0);
}

TEST(HotplugLoop, AnErrorWithoutDataGetsAFreshSocketThatStillDeliversEvents) {
  PipeSource source(true);
  LoopRun run(source);
  ASSERT_TRUE(eventually([&] { return source.reopens >= 1; })) << "the loop kept polling the failed socket";
  source.send('+');
  EXPECT_TRUE(eventually([&] { return source.received == 1; }));
  run.stop();
  // One replacement: the fresh socket is quiet, so the loop waits instead of turning.
  EXPECT_EQ(source.reopens, 1);
  EXPECT_EQ(run.kinds, std::vector{HotplugEvent::Kind::Added});
}

}  // namespace
}  // namespace webhid
