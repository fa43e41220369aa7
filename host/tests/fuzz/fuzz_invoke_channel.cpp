// libFuzzer target: the invoke channel. Any command name, window label, page URL and arguments,
// under any set of grants the permission catalogue can produce, go through the capability check
// and the router into the real services (over a stand-in desktop). Aborts when:
//  - a service command runs, or the decision says "allowed", without a grant that names exactly
//    this command for this window and a page the grant covers;
//  - a granted command is refused, or a "plugin:" command reaches the application's dispatcher;
//  - a reply is left unsettled;
//  - a URL not openable by the services' own rule reaches the desktop, or a file is touched
//    (no dialog ever answers with a path, so the file scope stays empty).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fake_runtime.h"
#include "shell/capability.h"
#include "shell/invoke_router.h"
#include "shell/services/services.h"
#include "shell/services/url_policy.h"

namespace {

using nlohmann::json;

constexpr const char* kPermissions[] = {
    "dialog:allow-open", "dialog:allow-save", "dialog:default", "fs:allow-read-file",
    "fs:allow-write-text-file", "fs:default", "opener:allow-open-url", "opener:default",
    "shell:allow-open", "shell:default", "dialog:allow-everything", ""};
constexpr const char* kCommands[] = {
    "plugin:dialog|open", "plugin:dialog|save", "plugin:fs|read_file", "plugin:fs|write_text_file",
    "plugin:opener|open_url", "plugin:shell|open", "plugin:fs|remove", "plugin:dialog|",
    "plugin:|open", "plugin:", "update_tray_language", "plugin:single-instance|x"};
constexpr const char* kWindows[] = {"main", "other", "", "main "};
constexpr const char* kPages[] = {
    "app://localhost/index.html", "app://localhost", "app://localhost?x#y", "app://localhost.evil/",
    "app://localhost:8080/", "https://example.com/page", "https://example.com.evil/", "about:blank",
    ""};

std::string pick(FuzzedDataProvider& in, const auto& table) {
  // Mostly a known value, sometimes a known value with arbitrary bytes after it, or raw bytes.
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeRandomLengthString(64);
    case 1: return in.PickValueInArray(table) + in.ConsumeRandomLengthString(8);
    default: return in.PickValueInArray(table);
  }
}

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The rule, written again from its statement rather than from the code under test.
bool covered(const std::vector<shell::Grant>& grants, const std::string& name,
             const std::string& window, const std::string& page) {
  const std::string local = "app://localhost";
  bool localPage = page == local || (startsWith(page, local) && std::string("/?#").find(page[local.size()]) != std::string::npos);
  for (const auto& g : grants) {
    if (g.command != name) continue;
    if (std::find(g.windows.begin(), g.windows.end(), window) == g.windows.end()) continue;
    if (localPage) return true;
    if (g.localPagesOnly) continue;
    for (const auto& prefix : g.remoteUrls)
      if (startsWith(page, prefix)) return true;
  }
  return false;
}

// Wraps a service so the fuzzer sees every command that reaches it.
shell::Service watched(shell::Service service, std::vector<std::string>* reached) {
  auto inner = service.handle;
  std::string name = service.name;
  service.handle = [inner, name, reached](shell::AppHandle& app, std::string_view command, shell::Command& cmd) {
    reached->push_back(cmd.name);
    return inner(app, command, cmd);
  };
  return service;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);

  shell::Capability capability;
  capability.identifier = "fuzz";
  capability.localPages = in.ConsumeBool();
  for (int n = in.ConsumeIntegralInRange(0, 2); n > 0; --n) capability.windows.push_back(pick(in, kWindows));
  for (int n = in.ConsumeIntegralInRange(0, 2); n > 0; --n) capability.remoteUrls.push_back(pick(in, kPages));
  for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) (void)capability.addPermission(pick(in, kPermissions));
  auto resolved = shell::resolveGrants(capability);
  if (!resolved) std::abort();  // addPermission let only known permissions in
  const std::vector<shell::Grant> grants = resolved.value();

  auto runtime = std::make_shared<shell_test::FakeRuntime>();
  shell::AppHandle app = shell_test::makeApp(runtime);
  std::vector<std::string> reached;
  const std::vector<shell::Service> services = {
      watched(shell::dialogService(), &reached), watched(shell::fileService(), &reached),
      watched(shell::shellOpenService(), &reached), watched(shell::linkOpenerService(), &reached)};
  std::vector<std::string> dispatched;
  shell::InvokeRouter router(grants, &services, [&](shell::AppHandle&, shell::Command& cmd) {
    dispatched.push_back(cmd.name);
    return false;
  });

  while (in.remaining_bytes() > 0) {
    const std::string name = pick(in, kCommands);
    const std::string window = pick(in, kWindows);
    const std::string page = pick(in, kPages);
    json args = json::parse(in.ConsumeRandomLengthString(256), nullptr, false);
    if (!args.is_object()) args = json::object({{"path", in.ConsumeRandomLengthString(32)},
                                                {"url", in.ConsumeRandomLengthString(32)}});

    const bool granted = covered(grants, name, window, page);
    const auto decision = shell::decideCommand(grants, name, window, page);
    if ((decision == shell::CommandDecision::ServiceCommandAllowed) != granted) std::abort();
    if (startsWith(name, "plugin:") == (decision == shell::CommandDecision::ApplicationCommand)) std::abort();

    auto outcome = std::make_shared<shell_test::Outcome>();
    reached.clear();
    dispatched.clear();
    router.route(app, shell::Command{name, std::move(args), window, page, shell_test::recordingReply(outcome)});

    if (!outcome->settled) std::abort();
    if (!reached.empty() && (!granted || reached.size() != 1 || reached.front() != name)) std::abort();
    if (!dispatched.empty() && startsWith(name, "plugin:")) std::abort();
    if (!granted && startsWith(name, "plugin:") && outcome->ok) std::abort();
    if (startsWith(name, "plugin:fs|") && outcome->ok) std::abort();
  }
  for (const auto& uri : runtime->openedUris)
    if (!shell::isOpenableUrl(uri, {"http", "https", "mailto", "tel"})) std::abort();
  return 0;
}
