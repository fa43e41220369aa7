// The single-instance hand-over: wire form, lock and socket, and the starts that must go on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "fake_runtime.h"
#include "shell/services/services.h"
#include "shell/services/single_instance_lock.h"

namespace {

using shell::HandOver;
using shell::InstanceLock;
namespace fs = std::filesystem;

TEST(HandOverTest, RoundTripsWorkingDirectoryAndArguments) {
  // The cases cover a working directory with a space, arguments with spaces, no arguments at all,
  // and empty arguments in the middle and at the end. An empty trailing argument must survive the
  // round trip.
  const HandOver cases[] = {
      {"/home/user/my files", {"/usr/bin/korveline-j7", "--simulate", "a b"}},
      {"/", {}},
      {"/tmp", {"prog", "", "x"}},
      {"/tmp", {"prog", ""}},
  };
  for (const auto& original : cases) {
    auto wire = shell::encodeHandOver(original);
    auto decoded = shell::decodeHandOver(wire);
    ASSERT_TRUE(decoded) << wire;
    EXPECT_EQ(decoded->cwd, original.cwd);
    EXPECT_EQ(decoded->args, original.args);
  }
}

TEST(HandOverTest, ArgumentsTravelJoinedWithABar) {
  auto wire = shell::encodeHandOver({"/w", {"prog", "--x", "y"}});
  // Wire form: the working directory, one NUL byte, then the arguments joined by '|'. Here that is
  // 2 + 1 + 10 = 13 bytes.
  EXPECT_EQ(wire, std::string("/w\0prog|--x|y", 13));
  // Without a NUL, or with a second NUL, decoding fails.
  EXPECT_FALSE(shell::decodeHandOver("no separator"));
  EXPECT_FALSE(shell::decodeHandOver(std::string("/w\0a\0b", 6)));
}

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/j7-instance-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Starts a lock that records each received hand-over.
  std::unique_ptr<InstanceLock> start(const HandOver& ours,
                                      std::chrono::milliseconds patience = InstanceLock::kHandOverPatience) {
    // The callback may run on another thread, so it appends under the mutex and wakes anyone
    // waiting.
    auto lock = InstanceLock::start(dir, name, ours, [this](HandOver h) {
      std::lock_guard guard(mutex);
      received.push_back(std::move(h));
      changed.notify_all();
    }, patience);
    // On failure the error message is printed and nullptr returned, so callers that ASSERT on the
    // pointer stop there.
    EXPECT_TRUE(lock.ok()) << (lock.ok() ? "" : lock.error().message);
    return lock.ok() ? std::move(lock).value() : nullptr;
  }

  bool waitForReceived(std::size_t count) {
    std::unique_lock guard(mutex);
    // Hand-overs arrive asynchronously after the second start returns, so this waits up to ten
    // seconds for at least count of them.
    return changed.wait_for(guard, std::chrono::seconds(10), [&] { return received.size() >= count; });
  }

  fs::path dir;
  // The lock and socket files are this name plus ".lock" and ".sock" inside dir.
  std::string name = "com.example.Test";
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<HandOver> received;
};

TEST_F(InstanceLockTest, SecondStartHandsOverToTheFirst) {
  auto first = start({"/first", {"prog"}});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->outcome(), InstanceLock::Outcome::Primary);

  auto second = start({"/home/user", {"prog", "--simulate"}});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->outcome(), InstanceLock::Outcome::HandedOver);
  ASSERT_TRUE(waitForReceived(1));
  EXPECT_EQ(received[0].cwd, "/home/user");
  EXPECT_EQ(received[0].args, (std::vector<std::string>{"prog", "--simulate"}));

  // And again: the running instance keeps serving.
  EXPECT_EQ(start({"/again", {"prog"}})->outcome(), InstanceLock::Outcome::HandedOver);
  ASSERT_TRUE(waitForReceived(2));
  EXPECT_EQ(received[1].cwd, "/again");
}

int holdLock(const fs::path& path) {
  // Creates the lock file if needed and takes a non-blocking exclusive flock on it, acting as a
  // running instance; the lock lasts until fd is closed.
  int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  return fd;
}

// Answers one hand-over on the socket path, as a running instance that bound its socket late.
void answerOnce(const fs::path& socketPath) {
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // memcpy copies no terminating NUL, but addr was zero-filled, so the path stays terminated while
  // it is shorter than sun_path.
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.native().size());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(s, 4), 0);
  // accept blocks until a start connects, which is why callers run this on its own thread.
  int c = accept(s, nullptr, nullptr);
  char buffer[256];
  // Reads until the sender shuts its writing side (read returns 0), and only then acknowledges
  // with one byte.
  while (read(c, buffer, sizeof buffer) > 0) {
  }
  ASSERT_EQ(write(c, "1", 1), 1);
  close(c);
  close(s);
}

TEST_F(InstanceLockTest, HeldLockWithNobodyAnsweringIsAnOrdinaryStartAfterWaiting) {
  int fd = holdLock(dir / (name + ".lock"));
  auto began = std::chrono::steady_clock::now();
  // With the lock held and no socket, start waits its whole patience of 300 ms and then goes on as
  // an ordinary instance instead of failing.
  auto second = start({"/w", {"prog"}}, std::chrono::milliseconds(300));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->outcome(), InstanceLock::Outcome::Ordinary);
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(300));
  close(fd);
}

TEST_F(InstanceLockTest, AFirstInstanceStillBindingItsSocketGetsTheHandOver) {
  // Lock taken, socket not there yet: the second start used to go on as a full instance.
  int fd = holdLock(dir / (name + ".lock"));
  // The socket appears only 400 ms after the start begins, so the second start must keep trying
  // the socket while it waits. This relies on kHandOverPatience being longer than 400 ms.
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    answerOnce(dir / (name + ".sock"));
  });
  auto second = start({"/w", {"prog"}});
  late.join();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->outcome(), InstanceLock::Outcome::HandedOver);
  close(fd);
}

TEST_F(InstanceLockTest, AHolderThatEndsDuringTheWaitLeavesTheLockToTheNextStart) {
  int fd = holdLock(dir / (name + ".lock"));
  // Closing fd after 300 ms drops the flock; the waiting start must notice this and become
  // primary.
  std::thread ending([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    close(fd);
  });
  auto next = start({"/w", {"prog"}});
  ending.join();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->outcome(), InstanceLock::Outcome::Primary);
}

TEST_F(InstanceLockTest, TwentyStartsAtOnceGiveOnePrimary) {
  std::vector<std::unique_ptr<InstanceLock>> locks(20);
  std::vector<std::thread> starts;
  std::atomic<bool> go{false};
  for (auto& lock : locks) {
    // Every thread spins until go, so the twenty starts race as closely as possible.
    starts.emplace_back([&] {
      while (!go) std::this_thread::yield();
      auto started = InstanceLock::start(dir, name, {"/w", {"prog"}}, [](HandOver) {});
      // A failed start leaves its slot null, which the ASSERT below reports.
      if (started) lock = std::move(started).value();
    });
  }
  go = true;
  for (auto& t : starts) t.join();
  int primary = 0, handedOver = 0;
  for (const auto& lock : locks) {
    ASSERT_TRUE(lock);
    primary += lock->outcome() == InstanceLock::Outcome::Primary;
    handedOver += lock->outcome() == InstanceLock::Outcome::HandedOver;
  }
  // Exactly one primary and nineteen hand-overs, so no start ended as ordinary.
  EXPECT_EQ(primary, 1);
  EXPECT_EQ(handedOver, 19);
}

TEST(SingleInstanceServiceTest, AnOrdinaryStartKeepsItsDataApartFromTheRunningInstance) {
  char pattern[] = "/tmp/j7-apart-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path runtimeDir = pattern;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  std::string savedValue = saved ? saved : "";
  // The instance's lock lives in XDG_RUNTIME_DIR, pointed here at a folder private to this user.
  setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);

  auto app = shell_test::makeApp(std::make_shared<shell_test::FakeRuntime>());
  // A known shared data folder lets the test see whether an ordinary start switched to a different
  // one.
  app.shared().dataDir = runtimeDir / "shared-data";
  // The running instance holds the lock and never answers.
  int fd = holdLock(runtimeDir / (app.context().identifier + ".lock"));
  auto service = shell::singleInstanceService("single-instance", nullptr);
  ASSERT_TRUE(service.ok());
  // setup finds the lock held and nobody answering, so it goes on as an ordinary start and moves
  // dataDir to its own folder.
  ASSERT_TRUE(service.value().setup(app).ok());
  fs::path apart = app.dataDir();
  EXPECT_NE(apart, runtimeDir / "shared-data");
  EXPECT_TRUE(fs::is_directory(apart));
  struct stat st {};
  ASSERT_EQ(stat(apart.c_str(), &st), 0);
  // That folder has no permission bits for group or others.
  EXPECT_EQ(st.st_mode & 077, 0u);
  // exit removes the separate folder again.
  service.value().exit(app);
  EXPECT_FALSE(fs::exists(apart));

  close(fd);
  // Restores XDG_RUNTIME_DIR to its earlier value, or removes it if it was unset.
  if (saved) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR");
  fs::remove_all(runtimeDir);
}

TEST_F(InstanceLockTest, SocketWithoutALockHolderIsStaleAndReplaced) {
  // A crashed instance leaves its socket file behind but no lock.
  {
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = (dir / (name + ".sock")).string();
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    // Binding and then closing leaves a socket file on disk that nobody listens on.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(s);
  }
  auto first = start({"/w", {"prog"}});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->outcome(), InstanceLock::Outcome::Primary);
  // The next start hands over, so the stale file was replaced by a live socket.
  EXPECT_EQ(start({"/x", {"prog"}})->outcome(), InstanceLock::Outcome::HandedOver);
}

TEST_F(InstanceLockTest, ReleasedLockLetsTheNextStartBePrimary) {
  auto first = start({"/w", {"prog"}});
  // Destroying the lock removes the socket file and frees the lock for the next start.
  first.reset();
  EXPECT_FALSE(fs::exists(dir / (name + ".sock")));
  auto next = start({"/w", {"prog"}});
  EXPECT_EQ(next->outcome(), InstanceLock::Outcome::Primary);
}

TEST_F(InstanceLockTest, SocketIsPrivateToTheUser) {
  auto first = start({"/w", {"prog"}});
  struct stat st {};
  ASSERT_EQ(stat((dir / (name + ".sock")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  ASSERT_EQ(stat((dir / (name + ".lock")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(InstanceLockTest, GarbageOnTheSocketIsIgnored) {
  auto first = start({"/w", {"prog"}});
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = first->socketPath().string();
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A message without a NUL separator cannot be decoded.
  ASSERT_EQ(write(s, "no separator", 12), 12);
  shutdown(s, SHUT_WR);
  char ack = 0;
  EXPECT_EQ(read(s, &ack, 1), 0);  // closed without an acknowledgement
  close(s);
  // A proper hand-over still works afterwards.
  EXPECT_EQ(start({"/x", {"p"}})->outcome(), InstanceLock::Outcome::HandedOver);
  ASSERT_TRUE(waitForReceived(1));
  EXPECT_EQ(received.size(), 1u);
}

TEST(InstanceRuntimeDirTest, UsesAPrivateXdgRuntimeDirAndRefusesAnOpenOne) {
  char pattern[] = "/tmp/j7-xdg-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path xdg = pattern;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  std::string savedValue = saved ? saved : "";

  chmod(xdg.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
  auto dir = shell::instanceRuntimeDir("com.example.Test");
  ASSERT_TRUE(dir.ok());
  // A folder with mode 0700 is used as it is.
  EXPECT_EQ(dir.value(), xdg);

  // A runtime folder others can enter is not used; the private /tmp fallback is.
  chmod(xdg.c_str(), 0755);
  auto fallback = shell::instanceRuntimeDir("com.example.Test");
  ASSERT_TRUE(fallback.ok());
  EXPECT_NE(fallback.value(), xdg);
  struct stat st {};
  ASSERT_EQ(lstat(fallback.value().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(st.st_uid, getuid());

  if (saved) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR");
  fs::remove_all(xdg);
}

TEST(InstanceRuntimeDirTest, RefusesAFallbackFolderThatIsALink) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  std::string savedValue = saved ? saved : "";
  unsetenv("XDG_RUNTIME_DIR");
  // The fallback path is the temp folder plus id, "-" and the uid; the pid in id keeps concurrent
  // test runs from sharing it.
  std::string id = "com.example.Link" + std::to_string(getpid());
  fs::path expected = fs::temp_directory_path() / (id + "-" + std::to_string(getuid()));
  char pattern[] = "/tmp/j7-target-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  // A link at the fallback path, even to a private folder, must make the call fail.
  fs::create_directory_symlink(pattern, expected);
  EXPECT_FALSE(shell::instanceRuntimeDir(id).ok());
  fs::remove(expected);
  fs::remove_all(pattern);
  if (saved) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}

}  // namespace
