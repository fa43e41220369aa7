#pragma once
// Everything that travels from device threads to the page passes through one FIFO: input reports,
// completions of writes and opens, plugs and unplugs. Draining it on the main thread in order is
// what keeps reports in arrival order and a write's completion ahead of the answer it provoked.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace webhid {

struct OutboundEntry {
  std::uint64_t document = 0;          // the page document the event is for
  std::optional<nlohmann::json> event; // a page event, or
  std::function<void()> action;        // a step to run on the main thread
};

class OutboundQueue : public std::enable_shared_from_this<OutboundQueue> {
 public:
  using Post = std::function<void(std::function<void()>)>;
  using Drain = std::function<void(std::vector<OutboundEntry>&)>;

  OutboundQueue(Post runOnMainThread, Drain drain)
      : post_(std::move(runOnMainThread)), drain_(std::move(drain)) {}

  // Safe from any thread. One drain is scheduled per burst, so many reports cost one hop.
  void push(OutboundEntry entry);
  void pushAction(std::function<void()> action) { push(OutboundEntry{0, std::nullopt, std::move(action)}); }

 private:
  void drainNow();

  Post post_;
  Drain drain_;
  std::mutex mutex_;
  std::vector<OutboundEntry> entries_;
  bool scheduled_ = false;
};

}  // namespace webhid
