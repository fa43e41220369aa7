// Which page commands the shell lets through, and what it answers when it does not.
#include <gtest/gtest.h>

#include "fake_runtime.h"
#include "shell/capability.h"
#include "shell/invoke_router.h"
#include "shell/services/services.h"

namespace {

using shell::CommandDecision;
using namespace shell_test;

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions that
// return void.
std::vector<shell::Grant> mainWindowGrants() {
  shell::Capability capability;
  capability.identifier = "main-dialog-capability";
  capability.windows = {"main"};
  for (const char* p : {"dialog:allow-open", "dialog:allow-save", "fs:allow-write-text-file",
                        "fs:allow-read-file", "shell:allow-open"}) {
    EXPECT_TRUE(capability.addPermission(p).ok()) << p;
  }
  auto grants = shell::resolveGrants(capability);
  EXPECT_TRUE(grants.ok());
  return grants.value();
}

struct DecisionCase {
  const char* command;
  const char* window;
  const char* page;
  CommandDecision expected;
};

TEST(CapabilityTest, DecidesEachCommandByGrantWindowAndPage) {
  const auto grants = mainWindowGrants();
  const DecisionCase cases[] = {
      {"plugin:dialog|save", "main", "app://localhost/index.html", CommandDecision::ServiceCommandAllowed},
      {"plugin:dialog|open", "main", "app://localhost/detail?productName=X", CommandDecision::ServiceCommandAllowed},
      {"plugin:fs|write_text_file", "main", "app://localhost", CommandDecision::ServiceCommandAllowed},
      {"plugin:fs|read_file", "main", "app://localhost/", CommandDecision::ServiceCommandAllowed},
      {"plugin:shell|open", "main", "app://localhost/#x", CommandDecision::ServiceCommandAllowed},
      // Commands of the shell that no permission grants.
      {"plugin:opener|open_url", "main", "app://localhost/", CommandDecision::NotAllowed},
      {"plugin:window|close", "main", "app://localhost/", CommandDecision::NotAllowed},
      {"plugin:event|listen", "main", "app://localhost/", CommandDecision::NotAllowed},
      {"plugin:fs|write_file", "main", "app://localhost/", CommandDecision::NotAllowed},
      {"plugin:dialog", "main", "app://localhost/", CommandDecision::NotAllowed},
      // A granted command from a page that is not ours, or from another window.
      {"plugin:dialog|save", "main", "https://example.com/", CommandDecision::NotAllowed},
      {"plugin:dialog|save", "main", "app://localhost.example.com/", CommandDecision::NotAllowed},
      {"plugin:dialog|save", "main", "app://localhost:8080/", CommandDecision::NotAllowed},
      {"plugin:dialog|save", "main", "file:///home/user/index.html", CommandDecision::NotAllowed},
      {"plugin:dialog|save", "main", "", CommandDecision::NotAllowed},
      {"plugin:dialog|save", "other", "app://localhost/", CommandDecision::NotAllowed},
      // The application's own commands need no grant, from anywhere.
      {"update_tray_language", "main", "app://localhost/", CommandDecision::ApplicationCommand},
      {"update_tray_language", "main", "https://example.com/", CommandDecision::ApplicationCommand},
      {"no_such_command", "main", "app://localhost/", CommandDecision::ApplicationCommand},
  };
  // The message names the command, window and page, so a failing row can be found in the table.
  for (const auto& c : cases) {
    EXPECT_EQ(shell::decideCommand(grants, c.command, c.window, c.page), c.expected)
        << c.command << " from " << c.window << " at " << c.page;
  }
}

// Runs commands through a real InvokeRouter over the real services, backed by a FakeRuntime that
// records what would reach the desktop.
class RouterTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeRuntime> runtime = std::make_shared<FakeRuntime>();
  shell::AppHandle app = makeApp(runtime);
  std::vector<shell::Service> services = {shell::linkOpenerService(), shell::dialogService(),
                                          shell::fileService(), shell::shellOpenService()};
  std::vector<std::string> dispatched;
  // Members are initialised in declaration order, and router keeps the address of services, so
  // services must stay declared before it. The dispatcher records every name it sees but answers
  // only update_tray_language. For every other name it returns false, which the router then turns
  // into a "not found" rejection.
  shell::InvokeRouter router{mainWindowGrants(), &services,
                             [this](shell::AppHandle&, shell::Command& cmd) {
                               dispatched.push_back(cmd.name);
                               if (cmd.name != "update_tray_language") return false;
                               cmd.reply.resolve(nullptr);
                               return true;
                             }};

  // The default page is local so that the grants apply. Each call gets a fresh Outcome, so results
  // never mix between sends.
  std::shared_ptr<Outcome> send(std::string name, nlohmann::json args = nlohmann::json::object(),
                                std::string page = "app://localhost/index.html") {
    auto outcome = std::make_shared<Outcome>();
    router.route(app, command(std::move(name), std::move(args), outcome, std::move(page)));
    return outcome;
  }
};

TEST_F(RouterTest, ApplicationCommandReachesTheDispatcherWithoutAGrant) {
  auto outcome = send("update_tray_language", {{"lang", "en_US"}});
  EXPECT_TRUE(outcome->settled);
  EXPECT_TRUE(outcome->ok);
  EXPECT_EQ(dispatched, std::vector<std::string>{"update_tray_language"});
}

// Matching is exact: a missing letter, a different case or a trailing space each makes the name
// unknown. The rejection text names the command as it was sent.
TEST_F(RouterTest, UnknownApplicationCommandIsRejectedAsNotFoundNamingIt) {
  for (const char* name : {"update_tray_languag", "Update_tray_language", "update_tray_language "}) {
    auto outcome = send(name);
    ASSERT_TRUE(outcome->settled) << name;
    EXPECT_FALSE(outcome->ok);
    EXPECT_EQ(outcome->value, "Command " + std::string(name) + " not found");
  }
}

// The command is not granted, so the router settles the reply with a refusal. It never touches the
// desktop and never passes the plugin command to the application dispatcher.
TEST_F(RouterTest, RefusedServiceCommandNeverRunsAndSaysNotAllowed) {
  auto outcome = send("plugin:opener|open_url", {{"url", "https://example.com/"}});
  ASSERT_TRUE(outcome->settled);
  EXPECT_FALSE(outcome->ok);
  EXPECT_NE(outcome->value.get<std::string>().find("not allowed"), std::string::npos);
  EXPECT_TRUE(runtime->openedUris.empty());
  EXPECT_TRUE(dispatched.empty());
}

// The command, the grant and the window all match; only the remote page causes the refusal.
TEST_F(RouterTest, GrantedServiceCommandFromARemotePageIsRefused) {
  auto outcome = send("plugin:shell|open", {{"path", "https://example.com/"}}, "https://example.com/");
  EXPECT_FALSE(outcome->ok);
  EXPECT_NE(outcome->value.get<std::string>().find("not allowed"), std::string::npos);
  EXPECT_TRUE(runtime->openedUris.empty());
}

// The path argument reaches the desktop unchanged, as the one recorded URI.
TEST_F(RouterTest, GrantedServiceCommandRuns) {
  auto outcome = send("plugin:shell|open", {{"path", "https://example.com/docs"}});
  EXPECT_TRUE(outcome->ok) << outcome->value;
  EXPECT_EQ(runtime->openedUris, std::vector<std::string>{"https://example.com/docs"});
}

// Refuses plain paths, file and javascript URLs, bare program names, targets with spaces, leading
// options and smb URLs. Each is still answered, and nothing reaches the desktop.
TEST_F(RouterTest, ShellOpenRefusesPathsAndCommands) {
  for (const char* target : {"/usr/bin/xterm", "file:///etc/passwd", "xterm", "javascript:alert(1)",
                             "https://example.com/ --new-window", "-e https://x.org", "smb://host/share"}) {
    auto outcome = send("plugin:shell|open", {{"path", target}});
    EXPECT_TRUE(outcome->settled) << target;
    EXPECT_FALSE(outcome->ok) << target;
  }
  EXPECT_TRUE(runtime->openedUris.empty());
}

}  // namespace
