// The file service: read_file and write_text_file, for paths in the file scope only.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "../app_handle.h"
#include "file_scope.h"
#include "services.h"

namespace shell {

namespace {

using nlohmann::json;

Result<std::filesystem::path> scopedPath(AppHandle& app, const Command& command) {
  if (!command.args.is_object() || !command.args.contains("path") || !command.args["path"].is_string()) {
    return makeError(invalidArgsError(command.name, "path", "expected a string"));
  }
  std::filesystem::path path(command.args["path"].get<std::string>());
  if (!fileScope(app).allows(path)) {
    return makeError("forbidden path: " + path.string() +
                     " (only files picked in a dialog can be read or written)");
  }
  return path;
}

void readFile(AppHandle& app, Command& command) {
  auto path = scopedPath(app, command);
  if (!path) {
    command.reply.reject(path.error().message);
    return;
  }
  Reply reply = command.reply;
  app.spawnTask([reply, file = path.value()] {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      reply.reject("failed to open " + file.string() + ": " + std::strerror(errno));
      return;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      reply.reject("failed to read " + file.string());
      return;
    }
    reply.resolve(json(bytes));
  });
}

void writeTextFile(AppHandle& app, Command& command) {
  auto path = scopedPath(app, command);
  if (!path) {
    command.reply.reject(path.error().message);
    return;
  }
  if (!command.args.contains("data") || !command.args["data"].is_string()) {
    command.reply.reject(invalidArgsError(command.name, "data", "expected a string"));
    return;
  }
  Reply reply = command.reply;
  app.spawnTask([reply, file = path.value(), data = command.args["data"].get<std::string>()] {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
      reply.reject("failed to open " + file.string() + ": " + std::strerror(errno));
      return;
    }
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
      reply.reject("failed to write " + file.string());
      return;
    }
    reply.resolve(nullptr);
  });
}

}  // namespace

Service fileService() {
  Service service;
  service.name = "fs";
  service.handle = [](AppHandle& app, std::string_view command, Command& cmd) {
    if (command == "read_file") {
      readFile(app, cmd);
    } else if (command == "write_text_file") {
      writeTextFile(app, cmd);
    } else {
      return false;
    }
    return true;
  };
  return service;
}

}  // namespace shell
