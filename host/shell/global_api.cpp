/*
 * Lists the page scripts of the global API by name: core, dialog, fs, opener and shell.
 */
#include "app_context.h"
#include "page_scripts.h"

namespace shell {

std::vector<GlobalApiScript> globalApiScripts() {
  return {
      {"core", page_scripts::core},     {"dialog", page_scripts::dialog},
      {"fs", page_scripts::fs},         {"opener", page_scripts::opener},
      {"shell", page_scripts::shell},
  };
}

}  // namespace shell
