/*
 * Tests the update_tray_language command against the recording runtime and tray platform from
 * tray_fakes.h. Each test builds the tray with setupAppWith, runs the command either directly or
 * through dispatch_command on a TaskPool, then drains the runtime's main-thread queue, because the
 * command changes the menu and replies only from that queued step. The cases cover the label
 * chosen per language code, rejection of a malformed lang with a message naming the argument and
 * the command, a null rejection that keeps the old menu when building the menu fails, and calls
 * finishing out of order, where the call taken later from nextTrayLanguageCall must win.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/dispatch_command.h"
#include "app/setup_app.h"
#include "app/tray_handle.h"
#include "app/update_tray_language.h"
#include "shell/task_pool.h"
#include "tray_fakes.h"

namespace {

using namespace tray_test;
using nlohmann::json;

// Shared by every test: one recording app, one tray platform, and one reply record that run()
// reuses, so its outcomes pile up across runs.
struct CommandFixture : testing::Test {
  FakeApp app;
  FakeTrayPlatform tray;
  RecordedReply recorded;

  void makeTray() {
    // Setup gets the recording tray and a second part that returns nullopt; if it fails, the test
    // stops here and tray.icon stays null.
    ASSERT_TRUE(app::setupAppWith(app.handle, {tray, [] { return std::nullopt; }}).ok());
  }
  // Runs the command as the dispatcher's task would, then the main thread's share of it.
  void run(json args) {
    auto command = makeCommand("update_tray_language", std::move(args), recorded.reply());
    app::update_tray_language(app.handle, command);
    // Without draining the queue neither the menu nor the reply changes, as
    // MenuIsChangedOnTheMainThreadOnly checks.
    app.runtime->runMainThreadQueue();
  }
  std::vector<std::string> menuTexts() const {
    std::vector<std::string> texts;
    // Each entry reads as "id:text", e.g. "quit:Quit"; it reads options.menu, which FakeTrayIcon
    // replaces on each accepted setMenu.
    for (const auto& item : tray.icon->options.menu->items) texts.push_back(item.id + ":" + item.text);
    return texts;
  }
};

TEST_F(CommandFixture, RelabelsTheQuitEntryAndRepliesNull) {
  // Setup's stderr output is captured and thrown away so it does not clutter the test log.
  testing::internal::CaptureStderr();
  makeTray();
  testing::internal::GetCapturedStderr();
  // The codes mix underscore and hyphen forms and a script subtag; the uppercase "EN" is expected
  // to get the same label the tray starts with, the one BadLangIsRejected still finds after every
  // rejection.
  for (auto [lang, text] : {std::pair{"en_US", "Quit"}, std::pair{"uk-UA", "Вийти"},
                            std::pair{"zh-Hant", "離開"}, std::pair{"EN", "退出"}}) {
    run({{"lang", lang}});
    EXPECT_EQ(menuTexts(), std::vector<std::string>{std::string("quit:") + text}) << lang;
  }
  auto outcomes = recorded.get();
  // Four runs into the same record, so one answer per run, each ok with a null value.
  ASSERT_EQ(outcomes.size(), 4u);
  for (const auto& o : outcomes) {
    EXPECT_TRUE(o.ok);
    EXPECT_TRUE(o.value.is_null());
  }
}

TEST_F(CommandFixture, SameCodeTwiceLeavesOneEntry) {
  testing::internal::CaptureStderr();
  makeTray();
  testing::internal::GetCapturedStderr();
  run({{"lang", "en_US"}});
  // Running the same code again must replace the menu, not add a second entry.
  run({{"lang", "en_US"}});
  EXPECT_EQ(menuTexts(), std::vector<std::string>{"quit:Quit"});
  // The relabelled entry still ends the program.
  tray.icon->options.onMenuEvent(shell::MenuEvent{tray.icon->options.menu->items[0].id});
  EXPECT_EQ(app.runtime->exitCodes, std::vector<int>{0});
}

TEST_F(CommandFixture, WithoutATrayRepliesNullAndChangesNothing) {
  // makeTray is skipped here, so no icon exists; the command must still answer ok with null.
  run({{"lang", "en_US"}});
  auto outcomes = recorded.get();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].ok);
  EXPECT_TRUE(outcomes[0].value.is_null());
  EXPECT_FALSE(tray.icon);
}

TEST_F(CommandFixture, BadLangIsRejectedNamingLangAndTheCommand) {
  testing::internal::CaptureStderr();
  makeTray();
  testing::internal::GetCapturedStderr();
  // Seven shapes: no key, a different key, null, a number, an array, an object and a boolean.
  for (json args : {json::object(), json{{"language", "en"}}, json{{"lang", nullptr}},
                    json{{"lang", 5}}, json{{"lang", json::array({"en"})}},
                    json{{"lang", json{{"code", "en"}}}}, json{{"lang", true}}}) {
    RecordedReply reply;
    auto command = makeCommand("update_tray_language", args, reply.reply());
    app::update_tray_language(app.handle, command);
    // A rejected argument is answered before anything reaches the main-thread queue, so zero tasks
    // run.
    EXPECT_EQ(app.runtime->runMainThreadQueue(), 0u) << args.dump();
    auto outcomes = reply.get();
    ASSERT_EQ(outcomes.size(), 1u) << args.dump();
    EXPECT_FALSE(outcomes[0].ok);
    ASSERT_TRUE(outcomes[0].value.is_string());
    const auto message = outcomes[0].value.get<std::string>();
    EXPECT_NE(message.find("`lang`"), std::string::npos) << message;
    EXPECT_NE(message.find("`update_tray_language`"), std::string::npos) << message;
  }
  EXPECT_EQ(menuTexts(), std::vector<std::string>{"quit:退出"});
  // The icon was never asked to change its menu, not even for one of the seven calls.
  EXPECT_EQ(tray.icon->setMenuCalls, 0);
}

TEST_F(CommandFixture, AFailingStepRejectsWithNullAndKeepsTheOldMenu) {
  testing::internal::CaptureStderr();
  makeTray();
  testing::internal::GetCapturedStderr();
  // Switching to a known language first lets the checks below tell "menu kept" apart from the
  // label the tray starts with.
  run({{"lang", "de"}});
  ASSERT_EQ(menuTexts(), std::vector<std::string>{"quit:Beenden"});

  struct Case {
    const char* name;
    std::function<void(bool)> setFailing;
  };
  // Each case makes exactly one step fail: creating an item, creating the menu, or handing the
  // menu to the icon.
  const Case cases[] = {
      {"item", [&](bool f) { tray.failItem = f; }},
      {"menu", [&](bool f) { tray.failMenu = f; }},
      {"set", [&](bool f) { tray.icon->failSetMenu = f; }},
  };
  for (const auto& c : cases) {
    RecordedReply reply;
    c.setFailing(true);
    auto command = makeCommand("update_tray_language", {{"lang", "en_US"}}, reply.reply());
    app::update_tray_language(app.handle, command);
    app.runtime->runMainThreadQueue();
    // Reset before the next case so that only one step fails at a time.
    c.setFailing(false);
    auto outcomes = reply.get();
    ASSERT_EQ(outcomes.size(), 1u) << c.name;
    EXPECT_FALSE(outcomes[0].ok) << c.name;
    // A failed step is answered with null, unlike a bad argument, which is answered with a
    // message.
    EXPECT_TRUE(outcomes[0].value.is_null()) << c.name;
    EXPECT_EQ(menuTexts(), std::vector<std::string>{"quit:Beenden"}) << c.name;
  }
}

TEST_F(CommandFixture, MenuIsChangedOnTheMainThreadOnly) {
  testing::internal::CaptureStderr();
  makeTray();
  testing::internal::GetCapturedStderr();
  auto command = makeCommand("update_tray_language", {{"lang", "fr"}}, recorded.reply());
  app::update_tray_language(app.handle, command);
  // Until the main thread runs its share, neither the menu nor the reply changed.
  EXPECT_EQ(menuTexts(), std::vector<std::string>{"quit:退出"});
  EXPECT_TRUE(recorded.get().empty());
  // Exactly one task was queued by the single call.
  EXPECT_EQ(app.runtime->runMainThreadQueue(), 1u);
  EXPECT_EQ(menuTexts(), std::vector<std::string>{"quit:Quitter"});
  EXPECT_EQ(recorded.get().size(), 1u);
}

TEST_F(CommandFixture, DispatchRunsTheExactNameOnAWorker) {
  testing::internal::CaptureStderr();
  makeTray();
  testing::internal::GetCapturedStderr();
  // A one-worker pool makes dispatch run the command off the test thread, replacing the inline
  // default.
  app.shared->tasks = std::make_shared<shell::TaskPool>(1);
  auto command = makeCommand("update_tray_language", {{"lang", "ja"}}, recorded.reply());
  EXPECT_TRUE(app::dispatch_command(app.handle, command));

  // The task hands the menu change to the main thread from its worker.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 5 ms for up to 30 seconds until the worker has queued its main-thread step.
  while (app.runtime->queuedFrom().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(app.runtime->queuedFrom().size(), 1u);
  // runOnMainThread records the caller's thread id, which shows the step was queued from the
  // worker.
  EXPECT_NE(app.runtime->queuedFrom()[0], std::this_thread::get_id());
  app.runtime->runMainThreadQueue();
  EXPECT_EQ(menuTexts(), std::vector<std::string>{"quit:終了"});
  ASSERT_EQ(recorded.get().size(), 1u);
  EXPECT_TRUE(recorded.get()[0].ok);
}

TEST_F(CommandFixture, ACallOvertakenByALaterOneLeavesTheLaterLanguage) {
  testing::internal::CaptureStderr();
  makeTray();
  testing::internal::GetCapturedStderr();
  // The page asks for Chinese, then English; the workers finish them the other way round.
  auto first = app::nextTrayLanguageCall(app.handle);
  auto second = app::nextTrayLanguageCall(app.handle);
  RecordedReply firstReply, secondReply;
  auto english = makeCommand("update_tray_language", {{"lang", "en_US"}}, secondReply.reply());
  auto chinese = makeCommand("update_tray_language", {{"lang", "zh_CN"}}, firstReply.reply());
  app::update_tray_language(app.handle, english, second);
  app::update_tray_language(app.handle, chinese, first);
  app.runtime->runMainThreadQueue();
  EXPECT_EQ(menuTexts(), std::vector<std::string>{"quit:Quit"});
  // Both calls are answered null all the same.
  for (auto* reply : {&firstReply, &secondReply}) {
    ASSERT_EQ(reply->get().size(), 1u);
    EXPECT_TRUE(reply->get()[0].ok);
    EXPECT_TRUE(reply->get()[0].value.is_null());
  }
}

TEST_F(CommandFixture, FiftyAlternatingCallsThroughTheWorkersEndInTheLastLanguage) {
  testing::internal::CaptureStderr();
  makeTray();
  testing::internal::GetCapturedStderr();
  // Four workers let the 50 calls finish in any order; odd i asks for en_US, so the last call, i =
  // 49, is English and the menu must read "quit:Quit".
  app.shared->tasks = std::make_shared<shell::TaskPool>(4);
  std::vector<RecordedReply> replies(50);
  for (int i = 0; i < 50; ++i) {
    auto command = makeCommand("update_tray_language", {{"lang", i % 2 ? "en_US" : "ja"}}, replies[i].reply());
    ASSERT_TRUE(app::dispatch_command(app.handle, command));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits until all 50 calls have queued their main-thread step.
  while (app.runtime->queuedFrom().size() < 50 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(app.runtime->queuedFrom().size(), 50u);
  app.runtime->runMainThreadQueue();
  EXPECT_EQ(menuTexts(), std::vector<std::string>{"quit:Quit"});
  // Every call is answered exactly once, whether its language was applied or overtaken.
  for (auto& reply : replies) EXPECT_EQ(reply.get().size(), 1u);
}

TEST_F(CommandFixture, NearMissNamesAreNotHandled) {
  // Near misses by case, surrounding spaces, a dropped letter, other separators, camel case, the
  // empty name and a prefixed form must all go unhandled.
  for (const char* name : {"Update_tray_language", "update_tray_language ", " update_tray_language",
                           "UPDATE_TRAY_LANGUAGE", "update_tray_languag", "update-tray-language",
                           "updateTrayLanguage", "", "plugin:app|update_tray_language"}) {
    RecordedReply reply;
    auto command = makeCommand(name, {{"lang", "en"}}, reply.reply());
    EXPECT_FALSE(app::dispatch_command(app.handle, command)) << '"' << name << '"';
    EXPECT_TRUE(reply.get().empty()) << name;  // the shell answers it, not the app
  }
  // The explicit length keeps the trailing NUL, making 21 characters; without it the constructor
  // would stop at the NUL and produce the exact name.
  std::string withNul("update_tray_language\0", 21);
  RecordedReply reply;
  auto command = makeCommand(withNul, {{"lang", "en"}}, reply.reply());
  EXPECT_FALSE(app::dispatch_command(app.handle, command));
  // An unhandled name queues nothing for the main thread.
  EXPECT_EQ(app.runtime->runMainThreadQueue(), 0u);
}

}  // namespace
