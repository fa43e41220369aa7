#include "debug_log.h"

#include <memory>
#include <mutex>

#include "asset_table.h"

namespace assets {
namespace {

// Requests are resolved on any thread, so the sink is swapped and read under a lock; it is
// called outside the lock so a slow sink does not serialise lookups.
std::mutex sinkMutex;
std::shared_ptr<const std::function<void(std::string_view)>> currentSink;

}  // namespace

void setDebugSink(std::function<void(std::string_view)> sink) {
  auto next = sink ? std::make_shared<const std::function<void(std::string_view)>>(std::move(sink))
                   : nullptr;
  std::lock_guard lock(sinkMutex);
  currentSink = std::move(next);
}

void writeDebugLine(std::string_view line) {
  std::shared_ptr<const std::function<void(std::string_view)>> sink;
  {
    std::lock_guard lock(sinkMutex);
    sink = currentSink;
  }
  if (sink) (*sink)(line);
}

}  // namespace assets
