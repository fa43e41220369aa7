// Bench reference: a bare WebKitGTK view that loads the UI's static export straight from its
// folder through a minimal, uncompressed scheme handler (file:// would break the export's
// absolute paths). It prints the time from its own process start to the page's load event and
// the memory of itself and its web process, then quits.
//   j7_reference_view <export folder>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Absolute export folder that every request path is joined to; set once in main before the main
// loop runs.
fs::path exportRoot;

// Epoch milliseconds at which this process started, from /proc (10 ms steps).
double processStartEpochMs() {
  std::ifstream stat("/proc/self/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), {});
  // The process name in parentheses may contain spaces or ')', so parsing resumes two characters
  // past the last ')', where field 3 (state) begins; field 22 is the start time in clock ticks
  // since boot.
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  unsigned long long startTicks = 0;
  for (int i = 3; i <= 22 && rest >> field; ++i) {
    if (i == 22) startTicks = std::stoull(field);
  }
  std::ifstream procStat("/proc/stat");
  std::string key;
  unsigned long long bootTime = 0;
  while (procStat >> key) {
    // btime is the boot time in whole seconds since the epoch.
    if (key == "btime") {
      procStat >> bootTime;
      break;
    }
  }
  // For example, btime 1000 s and 250 ticks at 100 ticks per second give (1000 + 2.5) * 1000 =
  // 1002500 ms.
  return (double(bootTime) + double(startTicks) / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

const char* contentType(const fs::path& p) {
  auto ext = p.extension().string();
  if (ext == ".html") return "text/html";
  if (ext == ".js") return "text/javascript";
  if (ext == ".css") return "text/css";
  if (ext == ".txt") return "text/plain";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  if (ext == ".ico") return "image/vnd.microsoft.icon";
  if (ext == ".json") return "application/json";
  // Unknown extensions, including extension-less routes, are labelled as HTML.
  return "text/html";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  char* unescaped = g_uri_unescape_string(path.c_str(), nullptr);
  // relative_path drops the leading '/', so the join below appends to exportRoot instead of
  // replacing it.
  fs::path rel = fs::path(unescaped ? unescaped : "").relative_path();
  g_free(unescaped);
  fs::path file = exportRoot / rel;
  std::error_code ec;
  if (rel.empty() || fs::is_directory(file, ec)) file /= "index.html";
  if (!fs::is_regular_file(file, ec)) file = exportRoot / (rel.string() + ".html");
  if (!fs::is_regular_file(file, ec)) file = exportRoot / "index.html";
  gchar* bytes = nullptr;
  gsize length = 0;
  g_file_get_contents(file.c_str(), &bytes, &length, nullptr);
  // The stream takes the file's bytes and frees them with g_free when it is done; its length is
  // sent as the response size, uncompressed.
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes, gssize(length), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(length));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", contentType(file));
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Resident memory in kB from the VmRSS line; 0 when the file or line is absent.
long rssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
  }
  return 0;
}

// The web process is a child of ours.
long webProcessRssKb() {
  // Sums the resident memory of every child process whose kernel name starts with
  // "WebKitWebProces"; the kernel shortens names to 15 characters, hence the prefix.
  long total = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    auto close = all.rfind(')');
    if (close == std::string::npos) continue;
    std::string comm = all.substr(all.find('(') + 1, close - all.find('(') - 1);
    std::istringstream rest(all.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    // After the name come the state, then the parent's pid.
    rest >> state >> ppid;
    if (ppid == getpid() && comm.rfind("WebKitWebProces", 0) == 0) total += rssKb(std::stoi(name));
  }
  return total;
}

// Epoch milliseconds of this process's start, the zero point of both reported times.
double startMs = 0;

void report(GObject* view, GAsyncResult* result, gpointer);

// Asks the page when its load event ended (0 while it has not).
gboolean askLoadEnd(gpointer view) {
  // timeOrigin plus loadEventEnd gives the load end in epoch milliseconds, on the same clock as
  // startMs.
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view),
      "(() => { const n = performance.getEntriesByType('navigation')[0];"
      " return n && n.loadEventEnd > 0 ? performance.timeOrigin + n.loadEventEnd : 0; })()",
      -1, nullptr, nullptr, nullptr, report, nullptr);
  // Returning remove makes a timeout call run only once; direct calls ignore the value.
  return G_SOURCE_REMOVE;
}

void report(GObject* view, GAsyncResult* result, gpointer) {
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  // A failed evaluation counts as not ended and is retried like a zero.
  double loadEnd = value ? jsc_value_to_double(value) : 0;
  if (value) g_object_unref(value);
  if (loadEnd <= 0) {
    g_timeout_add(20, askLoadEnd, view);  // not ended yet: ask again shortly
    return;
  }
  // Output is key=value lines, followed by a quit that returns from gtk_main in main.
  std::printf("start_to_load_ms=%.0f\nui_rss_kb=%ld\nweb_rss_kb=%ld\n", loadEnd - startMs, rssKb(getpid()),
              webProcessRssKb());
  std::fflush(stdout);
  gtk_main_quit();
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // load-changed fires for several stages; only the finished one starts the measurement.
  if (event != WEBKIT_LOAD_FINISHED) return;
  // The same instant the program reports with J7_REPORT_FIRST_LOAD.
  std::printf("start_to_finished_ms=%.0f\n", double(g_get_real_time()) / 1000.0 - startMs);
  askLoadEnd(view);
}

}  // namespace

int main(int argc, char** argv) {
  startMs = processStartEpochMs();
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <export folder>\n", argv[0]);
    return 2;
  }
  exportRoot = fs::absolute(argv[1]);
  gtk_init(&argc, &argv);
  // A per-pid data and cache folder keeps runs from sharing stored state; it is removed after the
  // loop ends.
  fs::path data = fs::temp_directory_path() / ("j7-reference-" + std::to_string(getpid()));
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", (data / "cache").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_register_uri_scheme(context, "app", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // The app scheme is marked secure and CORS-enabled so the export's pages get a secure origin and
  // can fetch from it.
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1530, 865);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
  gtk_main();
  std::error_code ec;
  // Cleanup errors are ignored; the exit code stays 0 once the page has loaded.
  fs::remove_all(data, ec);
  return 0;
}
