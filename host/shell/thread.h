#pragma once
// Runs one job on a thread of its own, with a chosen name and stack size, and waits for it.

#include <cstddef>
#include <functional>
#include <string>

namespace shell {

struct JoinedThreadResult {
  enum class Outcome { Finished, SpawnFailed, JobFailed } outcome = Outcome::Finished;
  std::string error;  // the system error (SpawnFailed) or the job's failure (JobFailed)
};

// The job's exception is reported on standard error as "thread '<name>' failed: <what>" and
// gives JobFailed. The name is cut to the 15 bytes the system keeps.
JoinedThreadResult runOnJoinedThread(const std::string& name, std::size_t stackBytes,
                                     std::function<void()> job);

}  // namespace shell
