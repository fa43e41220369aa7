/*
 * Each setter records into config_ and returns *this for chaining; plugin, pageExtension and
 * fileInputType append in call order, while invokeHandler and setup replace any earlier value.
 */
#include "builder.h"

#include <algorithm>
#include <cctype>

namespace shell {

// "fs" or "opener" pass; "", "-x" or "Dialog" fail. The unsigned char parameter keeps islower and
// isdigit defined for bytes above 127.
bool isValidServiceName(std::string_view name) {
  return !name.empty() && name.front() != '-' &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) {
           return std::islower(c) || std::isdigit(c) || c == '-';
         });
}

Builder& Builder::plugin(Service service) {
  config_.services.push_back(std::move(service));
  return *this;
}

Builder& Builder::invokeHandler(CommandDispatcher dispatcher) {
  config_.dispatcher = std::move(dispatcher);
  return *this;
}

Builder& Builder::setup(std::function<Result<void>(AppHandle&)> hook) {
  config_.setup = std::move(hook);
  return *this;
}

Builder& Builder::pageExtension(PageExtension extension) {
  config_.pageExtensions.push_back(std::move(extension));
  return *this;
}

Builder& Builder::fileInputType(FileInputType type) {
  config_.fileInputTypes.push_back(std::move(type));
  return *this;
}

// Copies argv[0] to argv[argc-1] as strings, program name first; argc 0 leaves it empty.
Builder& Builder::commandLine(int argc, char** argv) {
  config_.commandLine.assign(argv, argv + argc);
  return *this;
}

}  // namespace shell
