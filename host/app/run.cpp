#include "run.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "build_context.h"
#include "chooser_texts.h"
#include "dispatch_command.h"
#include "fault_injection.h"
#include "page_settings.h"
#include "tray_handlers.h"
#include "setup_app.h"
#include "shell/builder.h"
#include "shell/services/services.h"
#include "shell/thread.h"
#include "test_page_script.h"
#include "webhid/webhid_extension.h"

namespace app {

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
constexpr const char* kContextThreadName = "create-context";

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "fatal: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(101);
}

// build_context on its own thread with an 8 MiB stack, joined at once.
shell::AppContext contextFromItsThread() {
  std::optional<shell::AppContext> context;
  // An impossible stack size makes the thread fail to start, as a system without memory would.
  std::size_t stack = faultInjected("context-thread") ? (std::size_t(1) << 62) : kContextStackBytes;
  auto joined = shell::runOnJoinedThread(kContextThreadName, stack, [&] { context = build_context(); });
  using Outcome = shell::JoinedThreadResult::Outcome;
  if (joined.outcome == Outcome::SpawnFailed) {
    fatal("unable to create thread with 8MiB stack: " + joined.error);
  }
  if (joined.outcome == Outcome::JobFailed || !context) {
    std::fprintf(stderr, "the generated context failed during creation\n");
    std::fflush(stderr);
    std::exit(101);
  }
  return std::move(*context);
}

}  // namespace

void run(int argc, char** argv) {
  shell::Builder builder;
  builder.commandLine(argc, argv);
  builder.plugin(shell::linkOpenerService(true));

  auto singleInstance = shell::singleInstanceService(
      faultInjected("single-instance") ? "" : "single-instance", on_second_instance);
  if (!singleInstance) fatal("valid plugin: " + singleInstance.error().message);
  builder.plugin(std::move(singleInstance).value());
  builder.plugin(shell::dialogService());
  builder.plugin(shell::fileService());
  builder.plugin(shell::shellOpenService());

  auto webHid = webhid::makeWebHidExtension(
      webhid::parseWebHidOptions(std::vector<std::string>(argv, argv + argc), testOptionsAllowed()),
      deviceChooserTexts);
  builder.pageExtension(std::move(webHid.extension));
  builder.pageExtension(pageSettingsExtension(processEnv));
  // The profile import's chooser: the profile files first, named as the export's save dialog names them.
  builder.fileInputType({"application/json", {"JSON 文件", {"json"}}});
  if (auto file = parseTestPageScript(std::vector<std::string>(argv, argv + argc), testOptionsAllowed())) {
    if (auto extension = testPageScriptExtension(*file, writeStdoutLine)) builder.pageExtension(std::move(*extension));
  }
  builder.invokeHandler(dispatch_command);
  builder.setup([webHidLine = std::move(webHid.startLine)](shell::AppHandle& app) -> shell::Result<void> {
    // Said only here, by the instance: a start that hands over to it runs no mouse of its own.
    if (!webHidLine.empty()) {
      std::fprintf(stderr, "%s\n", webHidLine.c_str());
      std::fflush(stderr);
    }
    if (faultInjected("setup")) return shell::makeError("injected setup failure");
    if (faultInjected("slow-exit")) {
      app.addExitHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); });
    }
    return setup_app(app);
  });

  auto ran = builder.run(contextFromItsThread());
  if (!ran) fatal("error while running the application: " + ran.error().message);
}

}  // namespace app
