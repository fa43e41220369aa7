// The file service: read_file and write_text_file, for paths in the file scope only.
#include <csignal>

#include "../app_handle.h"
#include "file_io.h"
#include "file_scope.h"
#include "services.h"

namespace shell {

namespace {

using nlohmann::json;

// Bytes travel to the page as base64 text: one string is far cheaper to hand across than a
// JSON list of numbers, and the page script turns it back into a Uint8Array.
std::string base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out.push_back(kAlphabet[(n >> shift) & 63]);
  }
  if (std::size_t rest = bytes.size() - i) {
    std::uint32_t n = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

Result<std::filesystem::path> scopedPath(AppHandle& app, const Command& command, FileAccess access) {
  if (!command.args.is_object() || !command.args.contains("path") || !command.args["path"].is_string()) {
    return makeError(invalidArgsError(command.name, "path", "expected a string"));
  }
  std::filesystem::path path(command.args["path"].get<std::string>());
  if (!fileScope(app).allows(path, access)) {
    return makeError("forbidden path: " + path.string() +
                     (access == FileAccess::Write
                          ? " (only files picked in a save dialog can be written)"
                          : " (only files picked in a dialog can be read)"));
  }
  // The form the scope compared, so a link the user picked is written through, not replaced.
  return FileScope::normal(path);
}

void readFile(AppHandle& app, Command& command) {
  auto path = scopedPath(app, command, FileAccess::Read);
  if (!path) {
    command.reply.reject(path.error().message);
    return;
  }
  Reply reply = command.reply;
  // On a worker: the main loop never waits for the disk.
  app.spawnTask([reply, file = path.value()] {
    auto bytes = readWholeFile(file);
    if (!bytes) {
      reply.reject(bytes.error().message);
      return;
    }
    reply.resolve(base64(bytes.value()));
  });
}

void writeTextFile(AppHandle& app, Command& command) {
  auto path = scopedPath(app, command, FileAccess::Write);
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
    if (auto written = replaceFile(file, data); !written) {
      reply.reject(written.error().message);
      return;
    }
    reply.resolve(nullptr);
  });
}

}  // namespace

Service fileService() {
  Service service;
  service.name = "fs";
  service.setup = [](AppHandle&) -> Result<void> {
    // A write beyond the file-size limit must fail with EFBIG and be reported to the page,
    // not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    return {};
  };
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
