#pragma once
// A command that the page sent through hostApi.core.invoke, and the reply that settles its promise.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace shell {

class AppHandle;

// Settles the page's promise once; later calls are ignored. Copyable and callable from any
// thread: the backend carries the answer to the main thread itself. A reply dropped without an
// answer rejects the promise, so a page never waits forever.
class Reply {
 public:
  // ok == true resolves the promise with value; ok == false rejects it with value.
  using Sink = std::function<void(bool ok, nlohmann::json value)>;

  Reply() = default;
  explicit Reply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void resolve(nlohmann::json value) const { settle(true, std::move(value)); }
  void reject(std::string message) const { settle(false, nlohmann::json(std::move(message))); }
  // Rejects with any JSON value (null included), for commands whose failure carries no text.
  void rejectWith(nlohmann::json value) const { settle(false, std::move(value)); }
  bool settled() const { return !state_ || state_->done.load(); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    ~State() {
      if (!done.exchange(true) && sink) sink(false, "the command ended without a reply");
    }
    Sink sink;
    std::atomic<bool> done{false};
  };

  void settle(bool ok, nlohmann::json value) const {
    if (state_ && !state_->done.exchange(true) && state_->sink) state_->sink(ok, std::move(value));
  }

  std::shared_ptr<State> state_;
};

struct Command {
  std::string name;       // "update_tray_language", or "plugin:<service>|<command>"
  nlohmann::json args;    // always an object (empty when the page passed none)
  std::string windowLabel;
  std::string pageUrl;    // the address of the document that sent it, as that document began
  Reply reply;
};

// The application's route for its own commands; true = handled (it then owns the reply).
using CommandDispatcher = std::function<bool(AppHandle&, Command&)>;

// The texts the shell rejects with; shared so that services and the application say the same.
std::string notAllowedError(std::string_view command, std::string_view windowLabel);
std::string notFoundError(std::string_view command);
std::string invalidArgsError(std::string_view command, std::string_view key, std::string_view why);

}  // namespace shell
