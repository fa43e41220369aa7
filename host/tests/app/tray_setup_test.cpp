/*
 * Drives app::setupAppWith with fake app, window and tray platform objects, and checks what it
 * builds and the handlers it installs. Setup makes the menu item, then the menu, loads the picture
 * and makes the tray icon. It then keeps a TrayHandle in the app state, and only after that adds a
 * close handler to the main window. A failing step returns its error and leaves no handle or
 * handler behind. Later tests fire window, tray and menu events through the stored callbacks, then
 * read the fake window's recorded calls and the runtime's exit codes.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/setup_app.h"
#include "app/tray_handle.h"
#include "app/tray_handlers.h"
#include "tray_fakes.h"

namespace {

using namespace tray_test;
using shell::MouseButton;
using shell::MouseButtonState;
using shell::TrayIconEvent;
using Kind = shell::TrayIconEvent::Kind;

// A 1 x 1 picture with four different channel bytes, so the pixel comparison notices reordered or
// dropped channels.
shell::RgbaImage somePicture() { return {1, 1, {1, 2, 3, 4}}; }

struct SetupFixture : testing::Test {
  FakeApp app;
  FakeTrayPlatform tray;
  // A test replaces this before calling setup() to make the picture loader fail.
  std::function<std::optional<shell::RgbaImage>()> picture = [] { return somePicture(); };

  // Every test starts with a main window so the close handler has a target; WithoutWindowMain
  // removes it again.
  void SetUp() override { app.runtime->mainWindow = std::make_shared<FakeWindow>(); }
  shell::Result<void> setup() { return app::setupAppWith(app.handle, {tray, picture}); }
  FakeWindow& window() { return *app.runtime->mainWindow; }
};

TEST_F(SetupFixture, MakesTheTrayWithTheChineseQuitEntry) {
  testing::internal::CaptureStderr();
  ASSERT_TRUE(setup().ok());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  ASSERT_TRUE(tray.icon);
  const auto& options = tray.icon->options;
  EXPECT_EQ(options.tooltip, "KORVELINE J7");
  ASSERT_TRUE(options.menu);
  ASSERT_EQ(options.menu->items.size(), 1u);
  EXPECT_EQ(options.menu->items[0].id, "quit");
  EXPECT_EQ(options.menu->items[0].text, "退出");
  EXPECT_TRUE(options.menu->items[0].enabled);
  EXPECT_TRUE(options.menuOnLeftClick);
  ASSERT_TRUE(options.icon);
  EXPECT_EQ(options.icon->pixels, somePicture().pixels);
  EXPECT_TRUE(options.onMenuEvent);
  EXPECT_TRUE(options.onTrayIconEvent);

  auto* handle = app.handle.state().tryGet<app::TrayHandle>();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->icon, tray.icon);
  EXPECT_EQ(handle->platform, &tray);
}

TEST_F(SetupFixture, UndecodablePictureWarnsOnceAndStillMakesTheTray) {
  picture = [] { return std::nullopt; };
  testing::internal::CaptureStderr();
  ASSERT_TRUE(setup().ok());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "⚠️ 无法加载图标 icons/favicon.png\n");
  // The size is counted in UTF-8 bytes: 6 for the two-code-point sign, 18 for the six CJK
  // characters, 17 for the path, plus two spaces and the newline, which gives 44.
  EXPECT_EQ(err.size(), 44u);
  ASSERT_TRUE(tray.icon);
  EXPECT_FALSE(tray.icon->options.icon);
  EXPECT_EQ(tray.icon->options.tooltip, "KORVELINE J7");
  EXPECT_EQ(tray.icon->options.menu->items.size(), 1u);
  EXPECT_NE(app.handle.state().tryGet<app::TrayHandle>(), nullptr);
}

TEST_F(SetupFixture, AFailingTrayStepIsTheSetupError) {
  struct Case {
    const char* name;
    // Points at the single failure flag this case sets, so one loop covers all three tray steps.
    bool FakeTrayPlatform::*fail;
    const char* message;
  };
  for (const Case& c : {Case{"item", &FakeTrayPlatform::failItem, "no menu item"},
                        Case{"menu", &FakeTrayPlatform::failMenu, "no menu"},
                        Case{"icon", &FakeTrayPlatform::failIcon, "no tray icon"}}) {
    // A fresh app and platform for each case, so a handle or handler left by an earlier case
    // cannot mask a leak in this one.
    FakeApp fresh;
    fresh.runtime->mainWindow = std::make_shared<FakeWindow>();
    FakeTrayPlatform failing;
    failing.*(c.fail) = true;
    auto result = app::setupAppWith(fresh.handle, {failing, picture});
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().message, c.message);
    // A failed setup must leave neither a TrayHandle in the state nor a close handler on the
    // window.
    EXPECT_EQ(fresh.handle.state().tryGet<app::TrayHandle>(), nullptr) << c.name;
    EXPECT_TRUE(fresh.runtime->mainWindow->handlers.empty()) << c.name;
  }
}

// The menu comes first, the picture is loaded (and warned about) before the icon is made, and
// the close handler goes on only once the tray is kept. The warning therefore appears when the
// icon then fails, never when the menu does.
TEST_F(SetupFixture, StepsRunInOrder) {
  struct Case {
    const char* name;
    bool FakeTrayPlatform::*fail;
    std::vector<std::string> steps;
    bool warned;
  };
  // The step lists are the log that the fake platform and the picture loader append to. A failing
  // item stops before the menu, and a failing menu stops before the picture, so only the icon
  // failure still prints the warning.
  for (const Case& c : {Case{"none", nullptr, {"item", "menu", "picture", "icon"}, true},
                        Case{"item", &FakeTrayPlatform::failItem, {"item"}, false},
                        Case{"menu", &FakeTrayPlatform::failMenu, {"item", "menu"}, false},
                        Case{"icon", &FakeTrayPlatform::failIcon,
                             {"item", "menu", "picture", "icon"}, true}}) {
    FakeApp fresh;
    auto window = std::make_shared<FakeWindow>();
    fresh.runtime->mainWindow = window;
    std::vector<std::string> steps;
    FakeTrayPlatform platform;
    platform.log = &steps;
    // The "none" case has a null member pointer, so no flag is set and setup is expected to
    // succeed.
    if (c.fail) platform.*(c.fail) = true;
    auto undecodable = [&]() -> std::optional<shell::RgbaImage> {
      steps.push_back("picture");
      // The window gets its handler only after the tray exists.
      EXPECT_TRUE(window->handlers.empty()) << c.name;
      return std::nullopt;
    };
    testing::internal::CaptureStderr();
    auto result = app::setupAppWith(fresh.handle, {platform, undecodable});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.ok(), c.fail == nullptr) << c.name;
    EXPECT_EQ(steps, c.steps) << c.name;
    EXPECT_EQ(err.empty(), !c.warned) << c.name << ": " << err;
    // Exactly one handler after success, and none after any failure.
    EXPECT_EQ(window->handlers.size(), c.fail ? 0u : 1u) << c.name;
  }
}

TEST_F(SetupFixture, ClosingTheWindowHidesIt) {
  ASSERT_TRUE(setup().ok());
  // true means the handler took the event, so the close is swallowed and the window is only
  // hidden.
  EXPECT_TRUE(window().deliver(shell::WindowEventKind::CloseRequested));
  EXPECT_EQ(window().calls, std::vector<std::string>{"hide"});

  // A failing hide still keeps the window open.
  window().failing = {"hide"};
  // Still true: the close stays suppressed even when hide reports an error.
  EXPECT_TRUE(window().deliver(shell::WindowEventKind::CloseRequested));
}

TEST_F(SetupFixture, ClosingEndsTheProgramOnlyWhileNoTrayShowsTheIcon) {
  ASSERT_TRUE(setup().ok());
  EXPECT_TRUE(window().deliver(shell::WindowEventKind::CloseRequested));
  EXPECT_TRUE(app.runtime->exitCodes.empty());

  // The tray host went away (or never came): nobody could reach a hidden window.
  tray.icon->shown = false;
  EXPECT_TRUE(window().deliver(shell::WindowEventKind::CloseRequested));
  EXPECT_EQ(app.runtime->exitCodes, std::vector<int>{0});

  // It is back: closing hides again.
  tray.icon->shown = true;
  // Cleared so that the next check sees only what this close produces.
  app.runtime->exitCodes.clear();
  EXPECT_TRUE(window().deliver(shell::WindowEventKind::CloseRequested));
  EXPECT_TRUE(app.runtime->exitCodes.empty());
}

TEST_F(SetupFixture, OtherWindowEventsAreLeftAlone) {
  ASSERT_TRUE(setup().ok());
  for (auto kind : {shell::WindowEventKind::Focused, shell::WindowEventKind::Unfocused,
                    shell::WindowEventKind::Moved, shell::WindowEventKind::Resized,
                    shell::WindowEventKind::Destroyed}) {
    // false means the handler passed these events on; the window records no calls for them.
    EXPECT_FALSE(window().deliver(kind));
  }
  EXPECT_TRUE(window().calls.empty());
}

TEST_F(SetupFixture, WithoutWindowMainTheTrayIsStillMade) {
  app.runtime->mainWindow.reset();
  ASSERT_TRUE(setup().ok());
  EXPECT_TRUE(tray.icon);
  // A click then finds no window and does nothing.
  tray.icon->options.onTrayIconEvent(TrayIconEvent{Kind::Click, MouseButton::Left, MouseButtonState::Up});
}

TEST_F(SetupFixture, LeftClickEdgesBringTheWindowBack) {
  ASSERT_TRUE(setup().ok());
  // Both press and release of the left button restore the window, each with the same three calls
  // in the same order.
  for (auto state : {MouseButtonState::Down, MouseButtonState::Up}) {
    window().calls.clear();
    tray.icon->options.onTrayIconEvent(TrayIconEvent{Kind::Click, MouseButton::Left, state});
    EXPECT_EQ(window().calls, (std::vector<std::string>{"unminimize", "show", "setFocus"}));
  }
}

TEST_F(SetupFixture, FailingWindowStepsDoNotStopTheOthers) {
  ASSERT_TRUE(setup().ok());
  // Every window step reports failure, yet all three are still attempted in order.
  window().failing = {"unminimize", "show", "setFocus"};
  tray.icon->options.onTrayIconEvent(TrayIconEvent{Kind::Click, MouseButton::Left, MouseButtonState::Down});
  EXPECT_EQ(window().calls, (std::vector<std::string>{"unminimize", "show", "setFocus"}));
}

TEST_F(SetupFixture, OtherTrayEventsAreIgnored) {
  ASSERT_TRUE(setup().ok());
  // Right and middle clicks, a left double click and the hover events must all leave the window
  // untouched.
  const TrayIconEvent ignored[] = {
      {Kind::Click, MouseButton::Right, MouseButtonState::Down},
      {Kind::Click, MouseButton::Right, MouseButtonState::Up},
      {Kind::Click, MouseButton::Middle, MouseButtonState::Up},
      {Kind::DoubleClick, MouseButton::Left, MouseButtonState::Down},
      {Kind::Enter, MouseButton::Left, MouseButtonState::Up},
      {Kind::Move, MouseButton::Left, MouseButtonState::Up},
      {Kind::Leave, MouseButton::Left, MouseButtonState::Up},
  };
  for (const auto& event : ignored) tray.icon->options.onTrayIconEvent(event);
  EXPECT_TRUE(window().calls.empty());
}

TEST_F(SetupFixture, OnlyTheQuitIdEndsTheProgram) {
  ASSERT_TRUE(setup().ok());
  // Near misses in case, trailing space or newline, truncation and the empty id; none of them may
  // exit.
  for (const char* id : {"Quit", "quit ", "qui", "QUIT", "", "quit\n"}) {
    tray.icon->options.onMenuEvent(shell::MenuEvent{id});
  }
  EXPECT_TRUE(app.runtime->exitCodes.empty());
  tray.icon->options.onMenuEvent(shell::MenuEvent{"quit"});
  EXPECT_EQ(app.runtime->exitCodes, std::vector<int>{0});
}

TEST(SecondInstance, ShowsAndFocusesWithoutUnminimizing) {
  FakeApp app;
  app.runtime->mainWindow = std::make_shared<FakeWindow>();
  app.runtime->mainWindow->failing = {"show"};
  // show is set to fail, yet setFocus still follows it, and a second instance never calls
  // unminimize.
  app::on_second_instance(app.handle, {"--x", "y"}, "/tmp");
  EXPECT_EQ(app.runtime->mainWindow->calls, (std::vector<std::string>{"show", "setFocus"}));

  FakeApp windowless;
  app::on_second_instance(windowless.handle, {}, "");  // nothing to do, nothing breaks
}

}  // namespace
