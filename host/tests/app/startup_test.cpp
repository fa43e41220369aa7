// Start-up of the real program: each fatal failure with its text and exit code 101, and the
// single-instance hand-over between two processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "run_process.h"
#include "shell/services/single_instance_lock.h"

namespace {

namespace fs = std::filesystem;
using app_test::runProcess;

constexpr const char* kIdentifier = "com.administrator.KORVELINEJ7QXT";

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/j7-startup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directory(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    fs::create_directory(root / "data");
  }
  void TearDown() override { fs::remove_all(root); }

  // Private folders, and no display unless asked: a start that gets past the single-instance
  // check and the context then fails at GTK, which tells the paths apart.
  std::map<std::string, std::optional<std::string>> env(std::optional<std::string> fault, bool display = false) {
    std::map<std::string, std::optional<std::string>> e{
        {"XDG_RUNTIME_DIR", (root / "run").string()},
        {"XDG_DATA_HOME", (root / "data").string()},
        {"XDG_CACHE_HOME", (root / "data").string()},
        {"J7_FAULT", fault},
        {"WAYLAND_DISPLAY", std::nullopt},
    };
    if (!display) e["DISPLAY"] = std::nullopt;
    return e;
  }

  fs::path root;
};

TEST_F(StartupTest, EachFatalFailureEndsWith101AndItsText) {
  struct Case {
    const char* fault;
    std::vector<std::string> texts;  // in this order on standard error
  };
  const Case cases[] = {
      {"single-instance", {"valid plugin"}},
      {"context-thread", {"unable to create thread with 8MiB stack"}},
      {"build-context", {"thread 'create-context' failed", "the generated context failed during creation"}},
  };
  for (const auto& c : cases) {
    auto result = runProcess(J7_FAULTS_BINARY, {}, env(c.fault));
    EXPECT_EQ(result.exitCode, 101) << c.fault << "\n" << result.err;
    std::size_t at = 0;
    for (const auto& text : c.texts) {
      auto found = result.err.find(text, at);
      EXPECT_NE(found, std::string::npos) << c.fault << ": \"" << text << "\" missing in\n" << result.err;
      if (found != std::string::npos) at = found + text.size();
    }
    // None of them got as far as running the application.
    EXPECT_EQ(result.err.find("error while running the application"), std::string::npos) << result.err;
  }
}

TEST_F(StartupTest, ApplicationThatCannotRunEndsWith101) {
  auto result = runProcess(J7_BINARY, {}, env(std::nullopt));
  EXPECT_EQ(result.exitCode, 101);
  EXPECT_NE(result.err.find("error while running the application"), std::string::npos) << result.err;
}

TEST_F(StartupTest, ShippedProgramIgnoresTheFaultSwitch) {
  auto result = runProcess(J7_BINARY, {}, env("build-context"));
  EXPECT_EQ(result.err.find("generated context"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("error while running the application"), std::string::npos) << result.err;
}

TEST_F(StartupTest, FailingSetupHookEndsWith101AfterTheWindowExisted) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  auto result = runProcess(J7_FAULTS_BINARY, {}, env("setup", true));
  EXPECT_EQ(result.exitCode, 101) << result.err;
  EXPECT_NE(result.err.find("Failed to setup app: injected setup failure"), std::string::npos) << result.err;
}

TEST_F(StartupTest, SecondStartHandsItsDirectoryAndArgumentsOverAndEndsWith0) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<shell::HandOver> received;
  auto running = shell::InstanceLock::start(root / "run", kIdentifier, {"/", {"running"}},
                                            [&](shell::HandOver h) {
    std::lock_guard guard(mutex);
    received.push_back(std::move(h));
    changed.notify_all();
  });
  ASSERT_TRUE(running.ok());
  ASSERT_EQ(running.value()->outcome(), shell::InstanceLock::Outcome::Primary);

  fs::create_directory(root / "work dir");
  auto result = runProcess(J7_BINARY, {"--some-flag", "two words"}, env(std::nullopt), (root / "work dir").string());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");

  std::unique_lock guard(mutex);
  ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return !received.empty(); }));
  EXPECT_EQ(fs::path(received[0].cwd), root / "work dir");
  EXPECT_EQ(received[0].args, (std::vector<std::string>{J7_BINARY, "--some-flag", "two words"}));
}

TEST_F(StartupTest, HeldLockWithNobodyAnsweringStartsNormally) {
  int fd = open((root / "run" / (std::string(kIdentifier) + ".lock")).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  auto result = runProcess(J7_BINARY, {}, env(std::nullopt));
  // It went on past the single-instance check and only failed for want of a display.
  EXPECT_EQ(result.exitCode, 101);
  EXPECT_NE(result.err.find("error while running the application"), std::string::npos) << result.err;
  close(fd);
}

}  // namespace
