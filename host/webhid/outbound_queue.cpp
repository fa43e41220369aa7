/*
 * Batches entries from any thread into one main-thread drain per burst.
 */
#include "outbound_queue.h"

namespace webhid {

void OutboundQueue::push(OutboundEntry entry) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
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
    // Cleared together with the swap, so any push after this schedules a new drain.
    scheduled_ = false;
  }
  drain_(batch);
}

}  // namespace webhid
