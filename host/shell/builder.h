#pragma once
// Assembles an application: services in registration order, the command dispatcher, the setup
// hook and page extensions; run() builds it with an AppContext and runs the event loop.

#include <functional>
#include <string>
#include <vector>

#include "app_context.h"
#include "command.h"
#include "file_dialog.h"
#include "page_extension.h"
#include "result.h"
#include "service.h"

namespace shell {

class AppHandle;

struct BuilderConfig {
  std::vector<Service> services;
  CommandDispatcher dispatcher;
  std::function<Result<void>(AppHandle&)> setup;
  std::vector<PageExtension> pageExtensions;
  std::vector<FileInputType> fileInputTypes;
  std::vector<std::string> commandLine;  // argv, program name first
};

class Builder {
 public:
  Builder() = default;  // the shell's defaults: no services, no dispatcher, a setup that succeeds

  Builder& plugin(Service service);
  Builder& invokeHandler(CommandDispatcher dispatcher);
  Builder& setup(std::function<Result<void>(AppHandle&)> hook);
  Builder& pageExtension(PageExtension extension);
  // The filter that the chooser of a page's file input offers when the input accepts the type.
  Builder& fileInputType(FileInputType type);
  // The process's argv; the shell takes its own flags (--automation) and AppHandle::args()
  // gives the rest.
  Builder& commandLine(int argc, char** argv);

  // Builds the application and runs the event loop on this (the main) thread. On an exit
  // request the exit steps run and the process ends with the requested code. Returns only with
  // an error of building or running; a failing setup hook ends the process with exit code 101.
  Result<void> run(AppContext context);

  const BuilderConfig& config() const { return config_; }

 private:
  BuilderConfig config_;
};

}  // namespace shell
