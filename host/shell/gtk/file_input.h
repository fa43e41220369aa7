#pragma once
// The chooser of a page's file input (<input type="file">): the shell's open dialog with the
// filters the application named for the types the input accepts, instead of the engine's own
// dialog, which turns no accepted type into a filter.

#include <vector>

#include <webkit2/webkit2.h>

#include "shell/file_dialog.h"

namespace shell::gtk {

// types must outlive the view.
void answerFileInputs(WebKitWebView* view, const std::vector<FileInputType>& types);

}  // namespace shell::gtk
