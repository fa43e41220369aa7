/*
 * Runs one opened HID device on two threads: the reader turns each input report into an
 * inputreport page event, and the writer takes queued jobs one at a time and hands each completion
 * back through the shared outbound queue. Both threads read stopping_ under jobsMutex_. While a
 * job is with the device, orderMutex_ holds input events back so that the job's completion reaches
 * the main thread first. stop() fails whatever jobs are still queued and closes the connection.
 */
#include "open_device.h"

#include <atomic>

#include "bytes_text.h"

namespace webhid {

namespace {
// A read returns within this time, so the reader sees stopping_ again at least this often.
constexpr int kReadTimeoutMs = 50;  // how long stop() may wait for the reader
}

OpenDevice::OpenDevice(std::unique_ptr<HidConnection> connection, Params params,
                       std::shared_ptr<OutboundQueue> outbound,
                       std::function<void(const std::string&)> log)
    : connection_(std::move(connection)),
      params_(std::move(params)),
      outbound_(std::move(outbound)),
      log_(std::move(log)) {}

OpenDevice::~OpenDevice() { stop(); }

void OpenDevice::start() {
  reader_ = std::thread([this] { readLoop(); });
  writer_ = std::thread([this] { writeLoop(); });
}

void OpenDevice::submit(Job job) {
  {
    std::lock_guard lock(jobsMutex_);
    // Once stopping, a job is not queued; it fails here, outside the lock, and its done still runs
    // on the main thread.
    if (!stopping_) {
      jobs_.push_back(std::move(job));
      jobsChanged_.notify_one();
      return;
    }
  }
  complete(job, Status::failure("the device was closed"), {});
}

void OpenDevice::stop() {
  // call_once lets the destructor call stop() after an explicit stop without joining twice.
  std::call_once(stopOnce_, [this] {
    {
      std::lock_guard lock(jobsMutex_);
      stopping_ = true;
    }
    jobsChanged_.notify_all();
    // The writer leaves on stopping_ even with jobs still queued; those are failed below, once
    // both threads have ended.
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
    std::deque<Job> left;
    {
      std::lock_guard lock(jobsMutex_);
      left.swap(jobs_);
    }
    for (auto& job : left) complete(job, Status::failure("the device was closed"), {});
    // The connection is closed only after both threads that use it have ended.
    connection_.reset();
  });
}

void OpenDevice::readLoop() {
  // One byte more than the largest report for the report id; at least a full-speed packet.
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(params_.maxInputBytes + 1, 65));
  while (!isStopping()) {
    const int n = connection_->read(buffer, kReadTimeoutMs);
    if (n < 0) {
      // The hot-plug watcher may tell of the unplug later or never: say so now.
      reportGone("reading from it failed");
      return;
    }
    // A zero return is a time-out; the loop then checks stopping_ again.
    if (n > 0) deliverInput(std::span(buffer.data(), static_cast<std::size_t>(n)));
  }
}

void OpenDevice::deliverInput(std::span<const std::uint8_t> raw) {
  std::uint8_t reportId = 0;
  // With report ids, byte 0 is the id and is stripped, and n > 0 makes sure it exists; without
  // them the event's reportId is 0.
  if (params_.usesReportIds) {
    reportId = raw[0];
    raw = raw.subspan(1);
  }
  pushInOrder(OutboundEntry{params_.document,
                            nlohmann::json{{"type", "inputreport"},
                                           {"deviceId", params_.deviceId},
                                           {"reportId", reportId},
                                           {"data", base64Encode(raw)}},
                            nullptr});
}

bool OpenDevice::isStopping() {
  std::lock_guard lock(jobsMutex_);
  return stopping_;
}

void OpenDevice::reportGone(const std::string& what) {
  // A device closed on purpose fails its last read too; that is no news.
  if (isStopping()) return;
  // The reader and writer can both find the device gone; onGone is pushed only once, as an action
  // entry with no document.
  std::call_once(goneOnce_, [&] {
    log_("webhid: " + params_.label + " is gone (" + what + ")");
    if (params_.onGone) pushInOrder(OutboundEntry{0, std::nullopt, params_.onGone});
  });
}

void OpenDevice::pushInOrder(OutboundEntry entry) {
  std::lock_guard lock(orderMutex_);
  if (jobInFlight_) {
    held_.push_back(std::move(entry));
  } else {
    outbound_->push(std::move(entry));
  }
}

void OpenDevice::writeLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(jobsMutex_);
      jobsChanged_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Stopping wins over queued jobs; stop() fails them after the join.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    {
      std::lock_guard lock(orderMutex_);
      // Set before the device call, so input reports read meanwhile are held behind this job's
      // completion.
      jobInFlight_ = true;
    }
    Status status;
    std::vector<std::uint8_t> bytes;
    switch (job.kind) {
      case Job::Kind::Output:
      case Job::Kind::SendFeature: {
        std::vector<std::uint8_t> report;
        report.reserve(job.data.size() + 1);
        report.push_back(job.reportId);
        report.insert(report.end(), job.data.begin(), job.data.end());
        // Byte 0 always carries the report id, 0 included, followed by the data.
        status = job.kind == Job::Kind::Output ? connection_->write(report)
                                               : connection_->sendFeatureReport(report);
        break;
      }
      case Job::Kind::ReceiveFeature: {
        // Example: featureBytes 8 gives a 9-byte buffer with the requested id in byte 0.
        std::vector<std::uint8_t> buffer(job.featureBytes + 1, 0);
        buffer[0] = job.reportId;
        // A negative count leaves bytes empty; the failure travels in status.
        const int n = connection_->getFeatureReport(buffer, status);
        if (n >= 0) {
          buffer.resize(static_cast<std::size_t>(n));
          // Numbered reports keep their id in byte 0, as WebHID gives them; unnumbered ones
          // come back from hidraw behind a zero byte that is not part of the report.
          if (!params_.usesReportIds && !buffer.empty()) buffer.erase(buffer.begin());
          bytes = std::move(buffer);
        }
        break;
      }
    }
    // Copied here because status is moved into the completion below.
    const bool gone = status.gone;
    const std::string why = status.error;
    {
      std::lock_guard lock(orderMutex_);
      // Under orderMutex_, the completion enters the queue ahead of the held input reports, and no
      // new report can slip in between.
      complete(job, std::move(status), std::move(bytes));
      for (auto& e : held_) outbound_->push(std::move(e));
      held_.clear();
      jobInFlight_ = false;
    }
    // After the failed transfer's completion: its caller hears of the failure first.
    if (gone) reportGone("a transfer failed: " + why);
  }
}

void OpenDevice::complete(Job& job, Status status, std::vector<std::uint8_t> bytes) {
  // A job without done produces nothing; moving done out makes sure it runs once.
  if (!job.done) return;
  auto done = std::move(job.done);
  outbound_->pushAction([done = std::move(done), status = std::move(status),
                         bytes = std::move(bytes)]() mutable { done(std::move(status), std::move(bytes)); });
}

}  // namespace webhid
