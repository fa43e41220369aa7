/*
 * Settles each page command by its capability decision: a refusal is rejected at once, and an
 * allowed command goes to the dispatcher or to the named service.
 */
#include "invoke_router.h"

#include "capability.h"

namespace shell {

void InvokeRouter::route(AppHandle& app, Command command) const {
  switch (decideCommand(grants_, command.name, command.windowLabel, command.pageUrl)) {
    case CommandDecision::NotAllowed:
      command.reply.reject(notAllowedError(command.name, command.windowLabel));
      return;

    case CommandDecision::ApplicationCommand: {
      // The reply is copied before the command is passed on, so it can still be rejected if
      // nothing handles it.
      Reply reply = command.reply;
      bool handled = dispatcher_ && dispatcher_(app, command);
      if (!handled) reply.reject(notFoundError(command.name));
      return;
    }

    case CommandDecision::ServiceCommandAllowed: {
      // "plugin:<service>|<command>"
      std::string_view rest = std::string_view(command.name).substr(std::string_view("plugin:").size());
      auto bar = rest.find('|');
      std::string_view serviceName = rest.substr(0, bar);
      // "plugin:fs|read" gives service "fs" and command "read". Without a bar, the whole rest is
      // the service name and the command is empty.
      std::string_view serviceCommand = bar == std::string_view::npos ? "" : rest.substr(bar + 1);
      if (services_) {
        for (const auto& service : *services_) {
          if (service.name != serviceName || !service.handle) continue;
          Reply reply = command.reply;
          if (!service.handle(app, serviceCommand, command)) reply.reject(notFoundError(command.name));
          return;
        }
      }
      command.reply.reject(notFoundError(command.name));
      return;
    }
  }
}

}  // namespace shell
