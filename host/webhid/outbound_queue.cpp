#include "outbound_queue.h"

namespace webhid {

void OutboundQueue::push(OutboundEntry entry) {
  std::vector<OutboundEntry> one;
  one.push_back(std::move(entry));
  pushAll(std::move(one));
}

void OutboundQueue::pushAll(std::vector<OutboundEntry> entries) {
  if (entries.empty()) return;
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    for (auto& e : entries) entries_.push_back(std::move(e));
    if (!scheduled_) schedule = scheduled_ = true;
  }
  if (schedule) {
    std::weak_ptr<OutboundQueue> weak = weak_from_this();
    post_([weak] {
      if (auto self = weak.lock()) self->drainNow();
    });
  }
}

void OutboundQueue::drainNow() {
  std::vector<OutboundEntry> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(entries_);
    scheduled_ = false;
  }
  drain_(batch);
}

}  // namespace webhid
