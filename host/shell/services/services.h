#pragma once
// The services the shell offers to applications. Register them on the Builder with plugin().
//
// Page side (namespaces of the global object `hostApi`, each a promise-returning function):
//   hostApi.core.invoke(cmd, args)
//   hostApi.dialog.open({title, defaultPath, filters: [{name, extensions}], multiple, directory})
//       -> a path, a list of paths (multiple) or null when cancelled
//   hostApi.dialog.save({title, defaultPath, filters}) -> a path or null when cancelled
//   hostApi.fs.readFile(path) -> Uint8Array (files up to 4 MiB; "plugin:fs|read_file" itself
//       answers base64 text);  hostApi.fs.writeTextFile(path, text) -> null
//   hostApi.opener.openUrl(url) -> null
//   hostApi.shell.open(url) -> null

#include <functional>
#include <string>
#include <vector>

#include "../result.h"
#include "../service.h"

namespace shell {

class AppHandle;

// Link opener ("opener"): a page script that sends "_blank" and Ctrl/Shift link clicks with the
// schemes http, https, mailto and tel to "plugin:opener|open_url" instead of navigating.
Service linkOpenerService(bool interceptLinkClicks = true);

// Single instance: a second start hands its working directory and arguments to the running
// instance, which calls onSecondInstance on its main thread, and exits with code 0.
using SecondInstanceCallback =
    std::function<void(AppHandle&, std::vector<std::string> args, std::string cwd)>;
Result<Service> singleInstanceService(std::string name, SecondInstanceCallback onSecondInstance);

// Dialogs ("dialog"): open and save. Every path the user picks becomes part of the file scope:
// readable after an Open pick, writable (and readable) after a Save pick.
Service dialogService();

// Files ("fs"): read_file and write_text_file, only for paths in the file scope. A write
// replaces the file through a temporary file beside it, so a failed write keeps the old one.
Service fileService();

// Shell open ("shell"): opens http, https and mailto URLs with the desktop's default program.
Service shellOpenService();

}  // namespace shell
