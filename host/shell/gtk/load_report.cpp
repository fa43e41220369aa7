#include "load_report.h"

#include <cstdio>
#include <cstdlib>

namespace shell::gtk {

namespace {
int reportTag;  // identifies this handler, so that only it is removed after the first load
}  // namespace

void reportFirstLoadWhenAsked(WebKitWebView* view) {
  if (!std::getenv("J7_REPORT_FIRST_LOAD")) return;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer tag) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::printf("first_load_finished_epoch_ms=%.0f\n", double(g_get_real_time()) / 1000.0);
    std::fflush(stdout);
    g_signal_handlers_disconnect_by_data(v, tag);
  }), &reportTag);
}

}  // namespace shell::gtk
