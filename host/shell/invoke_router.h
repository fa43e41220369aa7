#pragma once
// Routes each page command: capability check, then the service or the application dispatcher.

#include <vector>

#include "app_context.h"
#include "command.h"
#include "service.h"

namespace shell {

class AppHandle;

class InvokeRouter {
 public:
  InvokeRouter(std::vector<Grant> grants, const std::vector<Service>* services,
               CommandDispatcher dispatcher)
      : grants_(std::move(grants)), services_(services), dispatcher_(std::move(dispatcher)) {}

  // Runs on the main thread. Settles command.reply itself when refusing; otherwise the service
  // or the dispatcher owns it.
  void route(AppHandle& app, Command command) const;

 private:
  std::vector<Grant> grants_;
  const std::vector<Service>* services_;
  CommandDispatcher dispatcher_;
};

}  // namespace shell
