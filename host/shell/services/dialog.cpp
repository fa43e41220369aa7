// The dialog service: native open and save dialogs; every picked path joins the file scope.
#include "../app_handle.h"
#include "file_scope.h"
#include "services.h"

namespace shell {

namespace {

using nlohmann::json;

// Reads the page's options; unknown members are ignored, wrong types refused.
Result<FileDialogRequest> readDialogOptions(const json& args, FileDialogRequest::Kind kind,
                                            std::string_view command) {
  FileDialogRequest request;
  request.kind = kind;
  // When args is not an object or has no "options", an empty object is used. An explicit null is
  // treated the same way on the next line.
  json options = args.is_object() && args.contains("options") ? args["options"] : json::object();
  if (options.is_null()) options = json::object();
  if (!options.is_object()) return makeError(invalidArgsError(command, "options", "expected an object"));

  // An absent or null key leaves the output at its default. A value of the wrong type gives an
  // error that names the key.
  auto text = [&](const char* key, std::string& out) -> Result<void> {
    if (!options.contains(key) || options[key].is_null()) return {};
    if (!options[key].is_string()) return makeError(invalidArgsError(command, key, "expected a string"));
    out = options[key].get<std::string>();
    return {};
  };
  auto flag = [&](const char* key, bool& out) -> Result<void> {
    if (!options.contains(key) || options[key].is_null()) return {};
    if (!options[key].is_boolean()) return makeError(invalidArgsError(command, key, "expected a boolean"));
    out = options[key].get<bool>();
    return {};
  };

  std::string defaultPath;
  // Each check returns at the first error. Returning r.error() builds the Result through its Error
  // constructor.
  if (auto r = text("title", request.title); !r) return r.error();
  if (auto r = text("defaultPath", defaultPath); !r) return r.error();
  // An empty defaultPath means no default path.
  if (!defaultPath.empty()) request.defaultPath = std::filesystem::path(defaultPath);
  // "multiple" and "directory" are read only for Open. For Save they are ignored like any unknown
  // member.
  if (kind == FileDialogRequest::Kind::Open) {
    if (auto r = flag("multiple", request.multiple); !r) return r.error();
    if (auto r = flag("directory", request.directory); !r) return r.error();
  }
  if (options.contains("filters") && !options["filters"].is_null()) {
    const json& filters = options["filters"];
    if (!filters.is_array()) return makeError(invalidArgsError(command, "filters", "expected a list"));
    for (const json& f : filters) {
      // value(..., json()) yields null for a missing member, so a missing member fails the same
      // type test as a wrong one. A valid entry looks like {"name": "Images", "extensions":
      // ["png"]}.
      if (!f.is_object() || !f.value("name", json()).is_string() ||
          !f.value("extensions", json()).is_array()) {
        return makeError(invalidArgsError(command, "filters", "expected {name, extensions}"));
      }
      FileFilter filter{f["name"].get<std::string>(), {}};
      for (const json& e : f["extensions"]) {
        if (!e.is_string()) return makeError(invalidArgsError(command, "filters", "extensions must be strings"));
        filter.extensions.push_back(e.get<std::string>());
      }
      request.filters.push_back(std::move(filter));
    }
  }
  return request;
}

void runDialog(AppHandle& app, Command& command, FileDialogRequest::Kind kind) {
  auto request = readDialogOptions(command.args, kind, command.name);
  if (!request) {
    command.reply.reject(request.error().message);
    return;
  }
  auto runtime = app.shared().runtime;
  if (!runtime) {
    command.reply.reject("no window to show a dialog over");
    return;
  }
  // This is computed before the request is moved into showFileDialog.
  bool listAnswer = kind == FileDialogRequest::Kind::Open && request.value().multiple;
  // The callback keeps its own copies of the handle and the reply rather than references into app
  // or command.
  AppHandle handle = app;
  Reply reply = command.reply;
  runtime->showFileDialog(std::move(request).value(),
                          [handle, reply, listAnswer, kind](std::optional<std::vector<std::filesystem::path>> picked) mutable {
    // A cancelled dialog, or one that returns no paths, resolves with null.
    if (!picked || picked->empty()) {
      reply.resolve(nullptr);
      return;
    }
    FileScope& scope = fileScope(handle);
    // Save picks grant Write and Open picks grant Read. Each path joins the scope before the
    // answer is sent, so the fs commands accept it as soon as the page has it.
    const FileAccess access = kind == FileDialogRequest::Kind::Save ? FileAccess::Write : FileAccess::Read;
    json paths = json::array();
    for (const auto& p : *picked) {
      scope.allow(p, access);
      paths.push_back(p.string());
    }
    // A multiple Open answers with a list. Any other dialog answers with the first path as a
    // single string.
    reply.resolve(listAnswer ? paths : paths[0]);
  });
}

}  // namespace

Service dialogService() {
  Service service;
  service.name = "dialog";
  service.handle = [](AppHandle& app, std::string_view command, Command& cmd) {
    if (command == "open") {
      runDialog(app, cmd, FileDialogRequest::Kind::Open);
    } else if (command == "save") {
      runDialog(app, cmd, FileDialogRequest::Kind::Save);
    } else {
      // Returning false makes the shell reject the command with its not-found error.
      return false;
    }
    return true;
  };
  return service;
}

}  // namespace shell
