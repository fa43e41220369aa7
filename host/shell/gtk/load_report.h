#pragma once
// For ./dev bench: with J7_REPORT_FIRST_LOAD set, the program prints on standard output the
// moment its first page finished loading, "first_load_finished_epoch_ms=<ms since the epoch>",
// so that start-up is measured without a driver in between.

#include <webkit2/webkit2.h>

namespace shell::gtk {

void reportFirstLoadWhenAsked(WebKitWebView* view);

}  // namespace shell::gtk
