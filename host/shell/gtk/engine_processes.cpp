/*
 * Scans /proc for this process's direct children whose kernel name begins with "WebKit", kills
 * them with SIGKILL and reaps them until none is left or the time runs out. readParentAndName
 * parses one stat line, engineChildren filters by parent and name, and endEngineProcesses polls
 * waitpid without blocking, every 10 ms.
 */
#include "engine_processes.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace shell::gtk {

namespace {

// /proc/<pid>/stat: "pid (comm) state ppid ..."; comm may itself hold spaces and parentheses.
bool readParentAndName(const std::filesystem::path& statFile, pid_t& parent, std::string& name) {
  std::ifstream in(statFile);
  std::string line;
  if (!std::getline(in, line)) return false;
  auto open = line.find('(');
  // rfind takes the last ')', so a name that holds parentheses stays whole.
  auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  name = line.substr(open + 1, close - open - 1);
  std::size_t at = close + 2;  // past ") "
  if (at + 2 > line.size()) return false;
  // Example: after ") " comes "S 1234 ...", so at + 2 skips "S " and stol reads 1234. A missing
  // number throws, which engineChildren catches.
  parent = static_cast<pid_t>(std::stol(line.substr(at + 2)));  // past the state letter
  return true;
}

std::vector<pid_t> engineChildren() {
  std::vector<pid_t> found;
  std::error_code ec;
  const pid_t self = getpid();
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pidText = entry.path().filename().string();
    // Only all-digit entries are processes; entries such as "self" are skipped.
    if (pidText.empty() || pidText.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t parent = 0;
    std::string name;
    try {
      if (!readParentAndName(entry.path() / "stat", parent, name)) continue;
    } catch (...) {
      continue;  // gone while being read, or not a number
    }
    // The kernel keeps 15 characters of the name: WebKitWebProces, WebKitNetworkPr, ...
    if (parent == self && name.rfind("WebKit", 0) == 0) found.push_back(static_cast<pid_t>(std::stol(pidText)));
  }
  return found;
}

}  // namespace

void endEngineProcesses(int timeoutMs) {
  std::vector<pid_t> children = engineChildren();
  // All are killed before any wait, so the timeout covers them together rather than each in turn.
  for (pid_t child : children) kill(child, SIGKILL);
  // A timeoutMs of zero or less ends at once, leaving the children unreaped.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!children.empty() && std::chrono::steady_clock::now() < deadline) {
    std::vector<pid_t> left;
    for (pid_t child : children) {
      pid_t done = waitpid(child, nullptr, WNOHANG);
      if (done == 0) left.push_back(child);  // still ending; -1: reaped elsewhere already
    }
    children = std::move(left);
    if (!children.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace shell::gtk
