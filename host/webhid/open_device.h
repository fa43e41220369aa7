#pragma once
// One device the page opened: a reader thread that turns input reports into page events, and a
// writer thread that carries out output and feature reports one after another, so neither blocks
// the main loop. When either finds the device gone, the owner hears it once, on the main thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/hid_backend.h"
#include "outbound_queue.h"

namespace webhid {

class OpenDevice {
 public:
  struct Params {
    std::uint64_t deviceId = 0;
    std::uint64_t document = 0;
    bool usesReportIds = false;
    std::size_t maxInputBytes = 0;  // largest input report's data, 0 when it declares none
    std::string label;              // for log lines
    // Runs on the main thread, once, in order with the input reports and completions before it,
    // when a read or a transfer found the device gone (not after stop()).
    std::function<void()> onGone;
  };

  struct Job {
    enum class Kind { Output, SendFeature, ReceiveFeature } kind = Kind::Output;
    std::uint8_t reportId = 0;
    std::vector<std::uint8_t> data;   // for Output and SendFeature
    std::size_t featureBytes = 0;     // for ReceiveFeature: the report's data size
    // Runs on the main thread, in order with the device's input reports.
    std::function<void(Status, std::vector<std::uint8_t>)> done;
  };

  OpenDevice(std::unique_ptr<HidConnection> connection, Params params,
             std::shared_ptr<OutboundQueue> outbound, std::function<void(const std::string&)> log);
  ~OpenDevice();

  void start();
  void submit(Job job);
  // Ends both threads and closes the connection; pending jobs fail. Blocks for up to one read
  // time-out, so callers run it off the main thread.
  void stop();

 private:
  void readLoop();
  void writeLoop();
  void complete(Job& job, Status status, std::vector<std::uint8_t> bytes);
  void deliverInput(std::span<const std::uint8_t> raw);
  // From the reader or writer thread; what failed goes to the log line.
  void reportGone(const std::string& what);
  bool isStopping();
  // Hands an entry to the main thread, behind the job in flight if there is one.
  void pushInOrder(OutboundEntry entry);

  std::unique_ptr<HidConnection> connection_;
  Params params_;
  std::shared_ptr<OutboundQueue> outbound_;
  std::function<void(const std::string&)> log_;

  std::mutex jobsMutex_;
  std::condition_variable jobsChanged_;
  std::deque<Job> jobs_;
  bool stopping_ = false;

  // While a job is with the device, input reports wait here and follow the job's completion.
  std::mutex orderMutex_;
  bool jobInFlight_ = false;
  std::vector<OutboundEntry> held_;

  std::thread reader_, writer_;
  std::once_flag stopOnce_;
  std::once_flag goneOnce_;
};

}  // namespace webhid
