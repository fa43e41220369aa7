/*
 * Shows a tray icon through the StatusNotifierItem D-Bus protocol on a private session-bus
 * connection. createStatusNotifierTray connects, and start then finds the watcher, claims a unique
 * bus name, exports the item and dbusmenu objects, and registers the name with the watcher. A name
 * watch registers again whenever the watcher's owner changes. Activate, SecondaryActivate and
 * ContextMenu are answered at once and turned into click events after the reply is flushed.
 * Choices from the exported menu and the local GTK popup both go to chooseItem.
 */
#include "tray_sni.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tray_dbusmenu.h"
#include "tray_image.h"
#include "tray_popup_menu.h"

namespace shell::gtk {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
// The limit on each synchronous call and on the asynchronous re-registration.
constexpr int kCallTimeoutMs = 3000;

// Every property here must be answered by property(), and every method by handleMethod.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Takes ownership of error and frees it; a null error yields "unknown error".
std::string takeMessage(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

// Only a bus that is configured: an unset address would make GLib autolaunch a new bus.
bool sessionBusConfigured() {
  // Any non-empty address counts as configured.
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  const std::string socket = std::string(runtime) + "/bus";
  // Without an address, the per-user socket named bus must exist under the runtime directory.
  return g_file_test(socket.c_str(), G_FILE_TEST_EXISTS);
}

// A private connection: the shared one exits the process when the bus goes away.
GDBusConnection* connectSessionBus(std::string& why) {
  GError* error = nullptr;
  // Resolves the address only; the connection is made below.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) {
    why = takeMessage(error);
    return nullptr;
  }
  // These flags run the authentication handshake and register with the bus, which gives the
  // connection a unique name so it can call bus methods.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (!connection) why = takeMessage(error);
  return connection;
}

// NO_AUTO_START makes a missing service fail instead of being launched. When replyType is given,
// the reply is type-checked, so callers can unpack it directly. On failure the result is null and
// why holds the reason.
GVariant* callSync(GDBusConnection* connection, const char* name, const char* path,
                   const char* interface, const char* method, GVariant* args,
                   const char* replyType, std::string& why) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, name, path, interface, method, args,
      replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      kCallTimeoutMs, nullptr, &error);
  if (!reply) why = takeMessage(error);
  return reply;
}

class StatusNotifierTray final : public TrayIcon {
 public:
  // Adopts the connection reference without adding one; the destructor releases it. The pixmap is
  // converted once, and an inconsistent icon leaves it empty.
  StatusNotifierTray(TrayIconOptions options, GDBusConnection* connection)
      : options_(std::move(options)),
        connection_(connection),
        menuExporter_(connection, kMenuPath,
                      [this](const std::string& itemId) { chooseItem(itemId); }),
        popup_([this](const std::string& itemId) { chooseItem(itemId); }) {
    if (options_.icon) pixmap_ = argb32BigEndian(*options_.icon);
  }

  // Teardown order matters. alive_ goes first so deferred clicks are skipped, then the watch and
  // the registration so no callback reaches this. ReleaseName is sent asynchronously and flushed
  // so it leaves before the reference is dropped.
  ~StatusNotifierTray() override {
    alive_.reset();
    if (watch_) g_bus_unwatch_name(watch_);
    if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
    if (!busName_.empty()) {
      g_dbus_connection_call(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "ReleaseName",
                             g_variant_new("(s)", busName_.c_str()), nullptr,
                             G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
      g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    }
    g_object_unref(connection_);
  }

  // Called once before use. On failure the partial setup is undone by the destructor when
  // createStatusNotifierTray drops the object.
  Result<void> start() {
    std::string why;
    GVariant* owner = callSync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "GetNameOwner",
                               g_variant_new("(s)", kWatcherName), "(s)", why);
    if (!owner) return makeError("no StatusNotifierWatcher: " + why);
    const gchar* ownerName = nullptr;
    g_variant_get(owner, "(&s)", &ownerName);
    // Stores the watcher's unique name. When the watch reports that same owner, onWatcherAppeared
    // skips a duplicate registration.
    registeredWith_ = ownerName;
    g_variant_unref(owner);

    // The name, the item and the menu are all in place and filled before the watcher is told about
    // the name.
    if (auto named = takeBusName(); !named) return named;
    if (auto exported = exportItem(); !exported) return exported;
    if (auto exported = menuExporter_.exportObject(); !exported) return exported;
    menuExporter_.setMenu(currentMenu());
    popup_.rebuild(currentMenu());

    GVariant* registered = callSync(connection_, kWatcherName, kWatcherPath, kWatcherName,
                                    "RegisterStatusNotifierItem",
                                    g_variant_new("(s)", busName_.c_str()), nullptr, why);
    if (!registered) return makeError("the StatusNotifierWatcher refused the item: " + why);
    g_variant_unref(registered);

    // A watcher that restarts (a desktop shell restart) forgets its items: register again.
    watch_ = g_bus_watch_name_on_connection(connection_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            onWatcherAppeared, onWatcherVanished, this, nullptr);
    return {};
  }

  const std::string& id() const override { return options_.id; }

  // Always succeeds; the exported menu and the local popup are both rebuilt from the new menu.
  Result<void> setMenu(Menu menu) override {
    options_.menu = std::move(menu);
    menuExporter_.setMenu(*options_.menu);
    popup_.rebuild(*options_.menu);
    return {};
  }

  const Menu& menu() const override { return currentMenu(); }

  // Registered with a watcher that is still there (a restarted one gets the item again).
  bool isShown() const override { return !registeredWith_.empty(); }

  // Title and ToolTip both read options_.tooltip, so both change signals are sent.
  Result<void> setTooltip(std::string tooltip) override {
    options_.tooltip = std::move(tooltip);
    emitItemSignal("NewTitle");
    emitItemSignal("NewToolTip");
    return {};
  }

 private:
  // A shared empty Menu stands in when the options carry none, so callers always get a reference.
  const Menu& currentMenu() const {
    static const Menu kEmpty;
    return options_.menu ? *options_.menu : kEmpty;
  }

  void chooseItem(const std::string& itemId) {
    if (options_.onMenuEvent) options_.onMenuEvent(MenuEvent{itemId});
  }

  // Reported as a Click with state Up.
  void report(MouseButton button) {
    // A host reports a whole click; there is no separate press.
    if (options_.onTrayIconEvent) {
      options_.onTrayIconEvent(
          TrayIconEvent{TrayIconEvent::Kind::Click, button, MouseButtonState::Up});
    }
  }

  // The name is the prefix plus the pid plus a per-process counter, so a second tray in the same
  // process gets "...-<pid>-2".
  Result<void> takeBusName() {
    static std::atomic<int> counter{0};
    busName_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
               std::to_string(++counter);
    std::string why;
    GVariant* reply = callSync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "RequestName",
                               g_variant_new("(su)", busName_.c_str(), 4u /* DO_NOT_QUEUE */),
                               "(u)", why);
    // busName_ is cleared on failure so the destructor does not release a name it never owned.
    if (!reply) {
      busName_.clear();
      return makeError("cannot own a StatusNotifierItem name: " + why);
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    if (result != 1 /* PRIMARY_OWNER */) {
      busName_.clear();
      return makeError("the StatusNotifierItem name is taken");
    }
    return {};
  }

  // The same parse, look up and register sequence as DbusMenuExporter::exportObject, with this as
  // user data.
  Result<void> exportItem() {
    GError* error = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    if (!node) return makeError("StatusNotifierItem interface: " + takeMessage(error));
    static const GDBusInterfaceVTable vtable = {onMethodCall, onGetProperty, nullptr, {}};
    registration_ = g_dbus_connection_register_object(
        connection_, kItemPath, g_dbus_node_info_lookup_interface(node, kItemInterface), &vtable,
        this, nullptr, &error);
    g_dbus_node_info_unref(node);
    if (!registration_) return makeError("StatusNotifierItem export: " + takeMessage(error));
    return {};
  }

  // Argument-free signal with no destination, so it is broadcast to all listeners.
  void emitItemSignal(const char* name) {
    g_dbus_connection_emit_signal(connection_, nullptr, kItemPath, kItemInterface, name, nullptr,
                                  nullptr);
  }

  // Either one (width, height, bytes) entry or an empty array. pixmap_ is non-empty only when
  // options_.icon is set, so dereferencing it here is valid.
  GVariant* pixmapVariant() const {
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    if (!pixmap_.empty()) {
      GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap_.data(),
                                                  pixmap_.size(), 1);
      g_variant_builder_add(&pixmaps, "(ii@ay)", static_cast<gint32>(options_.icon->width),
                            static_cast<gint32>(options_.icon->height), bytes);
    }
    return g_variant_builder_end(&pixmaps);
  }

  // Returns a new floating variant, or null for a name not listed here, which onGetProperty turns
  // into UNKNOWN_PROPERTY.
  GVariant* property(std::string_view name) const {
    const auto empty = [] { return g_variant_new_string(""); };
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(options_.id.c_str());
    if (name == "Title") return g_variant_new_string(options_.tooltip.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconPixmap") return pixmapVariant();
    if (name == "IconName" || name == "IconThemePath" || name == "OverlayIconName" ||
        name == "AttentionIconName" || name == "AttentionMovieName") {
      return empty();
    }
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") {
      return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
    }
    if (name == "ToolTip") {
      // The tuple is an empty icon name, no pixmaps, the tooltip as the title, and an empty body.
      return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                           options_.tooltip.c_str(), "");
    }
    // The host must send Activate on a left click, so the item is never "only a menu".
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    // Points hosts at the dbusmenu object that menuExporter_ exports on the same connection.
    if (name == "Menu") return g_variant_new_object_path(menuExporter_.objectPath().c_str());
    return nullptr;
  }

  // Scroll is accepted and ignored. Other names get UNKNOWN_METHOD. Coordinates are read only for
  // the three click methods.
  void handleMethod(std::string_view method, GVariant* parameters,
                    GDBusMethodInvocation* invocation) {
    std::optional<MouseButton> button;
    if (method == "Activate") button = MouseButton::Left;
    else if (method == "SecondaryActivate") button = MouseButton::Middle;
    else if (method == "ContextMenu") button = MouseButton::Right;
    else if (method != "Scroll") {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                            "unknown method %s", std::string(method).c_str());
      return;
    }
    gint32 x = 0, y = 0;
    if (button) g_variant_get(parameters, "(ii)", &x, &y);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (!button) return;
    // Deferred until the reply is flushed; alive_ skips the callback if the tray is destroyed in
    // the meantime. Right clicks open the popup only when the menu has items.
    runAfterReplies(connection_, alive_, [this, b = *button, x, y] {
      report(b);
      // A host that calls ContextMenu wants the item to show its menu itself, at (x, y).
      if (b == MouseButton::Right && !currentMenu().items.empty()) popup_.popupAt(x, y);
    });
  }

  static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self) {
    static_cast<StatusNotifierTray*>(self)->handleMethod(method, parameters, invocation);
  }

  static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* name, GError** error, gpointer self) {
    GVariant* value = static_cast<StatusNotifierTray*>(self)->property(name);
    if (!value) {
      g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "unknown property %s", name);
    }
    return value;
  }

  // Runs when the watcher name has an owner, including right after the watch is set up. The owner
  // that start already registered with is skipped; a new owner is registered again without waiting
  // for a reply.
  static void onWatcherAppeared(GDBusConnection* connection, const gchar*, const gchar* owner,
                                gpointer data) {
    auto* self = static_cast<StatusNotifierTray*>(data);
    if (self->registeredWith_ == owner) return;
    self->registeredWith_ = owner;
    g_dbus_connection_call(connection, kWatcherName, kWatcherPath, kWatcherName,
                           "RegisterStatusNotifierItem",
                           g_variant_new("(s)", self->busName_.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr,
                           nullptr);
  }

  // Clearing registeredWith_ makes isShown false and lets the next appearance register again.
  static void onWatcherVanished(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<StatusNotifierTray*>(data)->registeredWith_.clear();
  }

  TrayIconOptions options_;
  GDBusConnection* connection_;
  DbusMenuExporter menuExporter_;
  TrayPopupMenu popup_;
  std::vector<std::uint8_t> pixmap_;
  std::string busName_;
  std::string registeredWith_;
  guint registration_ = 0;
  guint watch_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

// Fails early if no session bus is configured or reachable. The tray takes over the connection
// reference, and a failed start discards the tray, which releases everything it set up.
Result<std::shared_ptr<TrayIcon>> createStatusNotifierTray(TrayIconOptions options) {
  if (!sessionBusConfigured()) return makeError("no session bus");
  std::string why;
  GDBusConnection* connection = connectSessionBus(why);
  if (!connection) return makeError("no session bus: " + why);
  auto tray = std::make_shared<StatusNotifierTray>(std::move(options), connection);
  if (auto started = tray->start(); !started) return started.error();
  return std::shared_ptr<TrayIcon>(std::move(tray));
}

}  // namespace shell::gtk
