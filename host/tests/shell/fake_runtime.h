#pragma once
// A desktop stand-in for the shell's services: dialogs answer with prepared paths, main-thread
// work runs at once, opened URIs are recorded.

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"
#include "shell/command.h"

namespace shell_test {

class FakeRuntime final : public shell::AppRuntime {
 public:
  // What the next dialogs answer: a list of paths, or nullopt for a cancel.
  std::deque<std::optional<std::vector<std::filesystem::path>>> dialogAnswers;
  std::vector<shell::FileDialogRequest> dialogRequests;
  std::vector<std::string> openedUris;

  std::optional<shell::Window> getWindow(std::string_view) override { return std::nullopt; }
  void requestExit(int) override {}
  void runOnMainThread(std::function<void()> fn) override { fn(); }
  void evalScript(std::string_view, std::string) override {}
  void showFileDialog(shell::FileDialogRequest request, shell::FileDialogDone done) override {
    dialogRequests.push_back(request);
    auto answer = dialogAnswers.empty() ? std::nullopt : dialogAnswers.front();
    if (!dialogAnswers.empty()) dialogAnswers.pop_front();
    done(answer);
  }
  void chooseFromList(shell::ListChooserTexts, std::vector<std::string>,
                      std::function<void(std::optional<std::size_t>)> done) override {
    done(std::nullopt);
  }
  shell::Result<void> openUriWithDefaultApp(const std::string& uri) override {
    openedUris.push_back(uri);
    return {};
  }
};

// An application without a task pool: tasks run at once on the calling thread.
inline shell::AppHandle makeApp(std::shared_ptr<FakeRuntime> runtime) {
  auto shared = std::make_shared<shell::AppShared>();
  shared->context.identifier = "com.example.test";
  shared->runtime = std::move(runtime);
  return shell::AppHandle(shared);
}

// The settled outcome of a reply.
struct Outcome {
  bool settled = false;
  bool ok = false;
  nlohmann::json value;
};

inline shell::Reply recordingReply(std::shared_ptr<Outcome> outcome) {
  return shell::Reply([outcome](bool ok, nlohmann::json value) {
    outcome->settled = true;
    outcome->ok = ok;
    outcome->value = std::move(value);
  });
}

inline shell::Command command(std::string name, nlohmann::json args, std::shared_ptr<Outcome> outcome,
                              std::string pageUrl = "app://localhost/index.html",
                              std::string window = "main") {
  return shell::Command{std::move(name), std::move(args), std::move(window), std::move(pageUrl),
                        recordingReply(std::move(outcome))};
}

}  // namespace shell_test
