// A StatusNotifierWatcher for tests: owns org.kde.StatusNotifierWatcher on the session bus and
// prints one line per event on stdout:
//   ready
//   registered <sender> <service>
//   unregistered <service>        (its owner left the bus)
// With --refuse every registration is answered with an error.

#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

// Introspection data for the one interface exported in main, declaring two methods, three
// read-only properties and three signals, of which the code emits only
// StatusNotifierItemRegistered.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

// Set by --refuse in main and read by each RegisterStatusNotifierItem call.
bool refuse = false;
// Registered item names, kept in a std::set, so a repeated registration is stored once and the
// property lists them in sorted order.
std::set<std::string> items;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Each line is flushed at once, so a process reading the pipe sees it without waiting for the
  // buffer to fill.
  std::fflush(stdout);
}

void onMethodCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                  const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                  gpointer) {
  if (std::strcmp(method, "RegisterStatusNotifierItem") == 0) {
    if (refuse) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                 "refused by the test");
      return;
    }
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    // An object path (leading '/') is prefixed with the caller's unique name, e.g. ":1.42" and
    // "/StatusNotifierItem" give ":1.42/StatusNotifierItem"; a bus name is kept as given.
    std::string item = service[0] == '/' ? std::string(sender) + service : service;
    items.insert(item);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    g_dbus_connection_emit_signal(connection, nullptr, "/StatusNotifierWatcher",
                                  "org.kde.StatusNotifierWatcher", "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", item.c_str()), nullptr);
    // The printed line carries the service exactly as sent, not the combined name stored above.
    say(std::string("registered ") + sender + " " + service);
    // Report when the item's owner leaves the bus.
    g_bus_watch_name_on_connection(
        connection, sender, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
        [](GDBusConnection*, const gchar* name, gpointer) {
          // The name printed is the watched sender's unique name, not the registered service.
          say(std::string("unregistered ") + name);
        },
        nullptr, nullptr);
  } else if (std::strcmp(method, "RegisterStatusNotifierHost") == 0) {
    // A host registration is accepted without being recorded; IsStatusNotifierHostRegistered
    // answers true regardless.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    // Any other method name is answered with UnknownMethod.
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "unknown method %s", method);
  }
}

GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* property, GError** error, gpointer) {
  if (std::strcmp(property, "RegisteredStatusNotifierItems") == 0) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& item : items) g_variant_builder_add(&list, "s", item.c_str());
    return g_variant_builder_end(&list);
  }
  if (std::strcmp(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  // ProtocolVersion is reported as 0.
  if (std::strcmp(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "unknown property %s", property);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // --refuse is the only option looked at; any other argument is ignored.
    if (std::strcmp(argv[i], "--refuse") == 0) refuse = true;
  }
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!connection) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // There is no property setter, matching the read-only properties in the introspection data.
  static const GDBusInterfaceVTable vtable = {onMethodCall, onGetProperty, nullptr, {}};
  if (!g_dbus_connection_register_object(connection, "/StatusNotifierWatcher",
                                         node->interfaces[0], &vtable, nullptr, nullptr, &error)) {
    std::fprintf(stderr, "cannot export the watcher: %s\n", error->message);
    return 1;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // "ready" is printed only once the name is owned, so a test that waits for it knows
  // registrations can reach this process; losing the name stops the loop.
  g_bus_own_name_on_connection(
      connection, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer) { say("ready"); },
      [](GDBusConnection*, const gchar*, gpointer loop) {
        std::fprintf(stderr, "lost the watcher name\n");
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
      },
      loop, nullptr);
  g_main_loop_run(loop);
  // The loop returns only after the name was lost, so reaching here is a failure.
  return 1;
}
