#pragma once
// Native dialogs over a parent window: file open/save and a list to choose from.

#include <gtk/gtk.h>

#include "shell/chooser.h"
#include "shell/file_dialog.h"

namespace shell::gtk {

void runFileDialog(GtkWindow* parent, FileDialogRequest request, FileDialogDone done);
void runListChooser(GtkWindow* parent, const ListChooserTexts& texts, const std::vector<std::string>& items,
                    std::function<void(std::optional<std::size_t>)> done);

}  // namespace shell::gtk
