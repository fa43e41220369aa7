/*
 * Publishes a flat list of menu items as the com.canonical.dbusmenu interface, so a tray host can
 * draw the menu and report clicks. setMenu gives each item a new numeric id (the root is 0),
 * raises the revision and signals LayoutUpdated. Hosts then fetch the menu through GetLayout and
 * GetGroupProperties, and both replies are built by itemProperties. Click events are matched to an
 * entry by id and passed to runAfterReplies, which waits until queued replies are flushed and
 * skips the call if the destructor has reset the exporter's alive_ token. Nothing can be reached
 * over the bus until exportObject succeeds.
 */
#include "tray_dbusmenu.h"

#include <string_view>

namespace shell::gtk {
namespace {

// Must equal the interface name in kIntrospection: exportObject looks the interface up by this
// name, and setMenu emits LayoutUpdated under it.
constexpr const char* kInterface = "com.canonical.dbusmenu";

// Parsed again on each exportObject call. GDBus checks incoming argument signatures against these
// declarations, so the format strings in handleMethod must agree with them.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="com.canonical.dbusmenu">
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
  </interface>
</node>)xml";

// dbusmenu labels treat "_" as the mnemonic mark; double it so the text shows as given.
std::string escapeMnemonics(const std::string& text) {
  std::string out;
  // Each underscore is written twice and every other byte is copied as it is, so "a_b" becomes
  // "a__b".
  for (char c : text) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

// A null or empty name list means the host asked for every property, so every name passes.
// Otherwise the name must match one of the listed strings exactly, found by a linear scan.
bool wanted(GVariant* names, std::string_view name) {
  if (!names || g_variant_n_children(names) == 0) return true;
  for (gsize i = 0; i < g_variant_n_children(names); ++i) {
    const gchar* n = nullptr;
    g_variant_get_child(names, i, "&s", &n);
    if (name == n) return true;
  }
  return false;
}

}  // namespace

// The connection gets an extra reference so it outlives the idle source. The destroy notify drops
// that reference and deletes the Pending record, whether or not the callback ran.
void runAfterReplies(GDBusConnection* connection, std::weak_ptr<bool> alive,
                     std::function<void()> fn) {
  struct Pending {
    GDBusConnection* connection;
    std::weak_ptr<bool> alive;
    std::function<void()> fn;
  };
  auto* pending = new Pending{G_DBUS_CONNECTION(g_object_ref(connection)), std::move(alive),
                              std::move(fn)};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Pending*>(data);
        // Pushes out replies that are already queued, such as the Event reply, before fn runs, so
        // a handler that ends the program does not leave the host waiting.
        g_dbus_connection_flush_sync(p->connection, nullptr, nullptr);
        // A reset token means the owner was destroyed after this was scheduled; fn captures the
        // owner's this, so it is skipped.
        if (!p->alive.expired()) p->fn();
        return G_SOURCE_REMOVE;
      },
      pending,
      [](gpointer data) {
        auto* p = static_cast<Pending*>(data);
        g_object_unref(p->connection);
        delete p;
      });
}

// Takes its own reference on the connection; the destructor drops it.
DbusMenuExporter::DbusMenuExporter(GDBusConnection* connection, std::string objectPath,
                                   std::function<void(const std::string&)> onClicked)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      objectPath_(std::move(objectPath)),
      onClicked_(std::move(onClicked)) {}

// alive_ is reset first, so any click still waiting in runAfterReplies is skipped instead of
// calling into this destroyed object.
DbusMenuExporter::~DbusMenuExporter() {
  alive_.reset();
  // registration_ stays 0 if exportObject was never called or failed, and then there is nothing to
  // unregister.
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  g_object_unref(connection_);
}

// Each failure returns GLib's message, prefixed with the step that failed. The introspection data
// is released on both the success and the failure path.
Result<void> DbusMenuExporter::exportObject() {
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  if (!node) {
    std::string message = error->message;
    g_error_free(error);
    return makeError("dbusmenu interface: " + message);
  }
  // There is no set_property handler, which matches the read-only properties declared above. this
  // becomes the user data that onMethodCall casts back.
  static const GDBusInterfaceVTable vtable = {onMethodCall, onGetProperty, nullptr, {}};
  registration_ = g_dbus_connection_register_object(
      connection_, objectPath_.c_str(), g_dbus_node_info_lookup_interface(node, kInterface),
      &vtable, this, nullptr, &error);
  // The registration keeps its own reference to the interface info, so the parsed node can be
  // released here.
  g_dbus_node_info_unref(node);
  if (!registration_) {
    std::string message = error->message;
    g_error_free(error);
    return makeError("dbusmenu export: " + message);
  }
  return {};
}

// Ids keep counting across calls. After two one-item menus the item ids are 1 and then 2, so a
// host that still holds id 1 gets an error or a refused event. The revision starts at 1, so the
// first call announces revision 2. Parent 0 in the signal marks the whole tree as changed.
void DbusMenuExporter::setMenu(const Menu& menu) {
  entries_.clear();
  for (const auto& item : menu.items) entries_.push_back(Entry{nextId_++, item});
  ++revision_;
  g_dbus_connection_emit_signal(connection_, nullptr, objectPath_.c_str(), kInterface,
                                "LayoutUpdated", g_variant_new("(ui)", revision_, 0), nullptr);
}

// Linear search over entries_. It returns null for the root id 0 and for ids from an earlier menu.
// The pointer stays valid only until the next setMenu clears entries_.
const DbusMenuExporter::Entry* DbusMenuExporter::find(std::int32_t dbusId) const {
  for (const auto& entry : entries_) {
    if (entry.dbusId == dbusId) return &entry;
  }
  return nullptr;
}

// Builds a floating a{sv} with only the requested keys among type, label, enabled and visible.
// type is always "standard" and visible is always true; the callers absorb the result with @
// formats.
GVariant* DbusMenuExporter::itemProperties(const Entry& entry, GVariant* names) const {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  if (wanted(names, "type")) {
    g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("standard"));
  }
  // The label is escaped so that underscores in the item text appear literally instead of marking
  // a mnemonic.
  if (wanted(names, "label")) {
    g_variant_builder_add(&props, "{sv}", "label",
                          g_variant_new_string(escapeMnemonics(entry.item.text).c_str()));
  }
  if (wanted(names, "enabled")) {
    g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(entry.item.enabled));
  }
  if (wanted(names, "visible")) {
    g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(TRUE));
  }
  return g_variant_builder_end(&props);
}

// A nonzero id returns that item with an empty child list, since items have no submenus. The
// caller must already know the id exists, because find's result is dereferenced without a check.
// For the root, depth 0 gives no children and any other depth, including -1, adds every entry. For
// example, depth 1 yields the root plus each item.
GVariant* DbusMenuExporter::layoutOf(std::int32_t dbusId, std::int32_t depth,
                                     GVariant* names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (dbusId != 0) {
    const Entry* entry = find(dbusId);
    return g_variant_new("(i@a{sv}@av)", dbusId, itemProperties(*entry, names),
                         g_variant_builder_end(&children));
  }
  if (depth != 0) {
    for (const auto& entry : entries_) {
      g_variant_builder_add(&children, "v", layoutOf(entry.dbusId, depth - 1, names));
    }
  }
  GVariantBuilder rootProps;
  g_variant_builder_init(&rootProps, G_VARIANT_TYPE("a{sv}"));
  // Present only if requested; it tells the host that the root holds child items.
  if (wanted(names, "children-display")) {
    g_variant_builder_add(&rootProps, "{sv}", "children-display",
                          g_variant_new_string("submenu"));
  }
  return g_variant_new("(i@a{sv}@av)", 0, g_variant_builder_end(&rootProps),
                       g_variant_builder_end(&children));
}

// Returns false only for an unknown nonzero id, which EventGroup lists in idErrors. The root,
// events other than "clicked" and disabled items are accepted but ignored. A click runs later
// through runAfterReplies, never inside the D-Bus call.
bool DbusMenuExporter::deliverEvent(std::int32_t dbusId, const std::string& eventId) {
  const Entry* entry = find(dbusId);
  if (dbusId != 0 && !entry) return false;
  if (eventId != "clicked" || !entry || !entry->item.enabled) return true;
  // Copy the id: by the time the handler runs the menu may have been replaced.
  runAfterReplies(connection_, alive_, [this, itemId = entry->item.id] { onClicked_(itemId); });
  return true;
}

void DbusMenuExporter::handleMethod(const std::string& method, GVariant* parameters,
                                    GDBusMethodInvocation* invocation) {
  // Shared error reply for an id that is neither the root nor a current entry.
  auto unknownId = [&](std::int32_t id) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                          "no menu item with id %d", id);
  };

  if (method == "GetLayout") {
    gint32 parent = 0, depth = 0;
    GVariant* names = nullptr;
    // names is a new reference and is released after the reply. Other ids are checked first
    // because layoutOf would dereference a missing entry; the root is always valid.
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    if (parent != 0 && !find(parent)) {
      unknownId(parent);
    } else {
      // The current revision goes with the layout, so the host can match it against LayoutUpdated
      // signals.
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(u@(ia{sv}av))", revision_, layoutOf(parent, depth, names)));
    }
    g_variant_unref(names);
  } else if (method == "GetGroupProperties") {
    GVariant* ids = nullptr;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids, &names);
    GVariantBuilder result;
    g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
    // An empty id list asks for every item.
    const gsize count = g_variant_n_children(ids);
    for (const auto& entry : entries_) {
      bool asked = count == 0;
      for (gsize i = 0; i < count && !asked; ++i) {
        gint32 id = 0;
        g_variant_get_child(ids, i, "i", &id);
        asked = id == entry.dbusId;
      }
      if (asked) {
        g_variant_builder_add(&result, "(i@a{sv})", entry.dbusId, itemProperties(entry, names));
      }
    }
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&result)));
    g_variant_unref(ids);
    g_variant_unref(names);
  } else if (method == "GetProperty") {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    const Entry* entry = find(id);
    if (!entry) {
      unknownId(id);
      return;
    }
    // A one-name filter makes itemProperties produce just this property. A name it does not know
    // yields an empty dictionary, which leads to the error branch below.
    const gchar* only[] = {name, nullptr};
    // ref_sink takes ownership of the floating variants, so both can be unreffed once the reply is
    // built.
    GVariant* filter = g_variant_ref_sink(g_variant_new_strv(only, 1));
    GVariant* props = g_variant_ref_sink(itemProperties(*entry, filter));
    // Returns a new reference; the (v) wrapper takes its own, so this one is dropped after the
    // reply.
    GVariant* value = g_variant_lookup_value(props, name, nullptr);
    if (value) {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
      g_variant_unref(value);
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "menu item %d has no property %s", id, name);
    }
    g_variant_unref(props);
    g_variant_unref(filter);
  } else if (method == "Event") {
    gint32 id = 0;
    const gchar* eventId = nullptr;
    // The data and timestamp are skipped. eventId points into parameters and is copied into a
    // std::string right below.
    g_variant_get(parameters, "(i&svu)", &id, &eventId, nullptr, nullptr);
    std::string event = eventId;
    // Reply before the handler runs: deliverEvent defers it until the reply is out.
    if (find(id) || id == 0) {
      // An empty reply, since Event declares no out arguments.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      deliverEvent(id, event);
    } else {
      unknownId(id);
    }
  } else if (method == "EventGroup") {
    // Every event is delivered in order. Only unknown nonzero ids go into the returned list, and
    // the call itself always succeeds.
    GVariant* events = nullptr;
    g_variant_get(parameters, "(@a(isvu))", &events);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    for (gsize i = 0; i < g_variant_n_children(events); ++i) {
      gint32 id = 0;
      const gchar* eventId = nullptr;
      // eventId points into events and stays valid until events is unreffed after the loop.
      g_variant_get_child(events, i, "(i&svu)", &id, &eventId, nullptr, nullptr);
      if (!deliverEvent(id, eventId)) g_variant_builder_add(&errors, "i", id);
    }
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(@ai)", g_variant_builder_end(&errors)));
    g_variant_unref(events);
  } else if (method == "AboutToShow") {
    // setMenu always builds the whole menu in advance, so no update is ever needed.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (method == "AboutToShowGroup") {
    // Two empty lists: no item needs an update and no id is reported as an error.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)",
        g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
        g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "unknown method %s", method.c_str());
  }
}

// Static trampoline for GDBus: self is the this passed at registration.
void DbusMenuExporter::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* method, GVariant* parameters,
                                    GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<DbusMenuExporter*>(self)->handleMethod(method, parameters, invocation);
}

// Fixed answers for the four read-only properties. Any other name sets UNKNOWN_PROPERTY and
// returns null.
GVariant* DbusMenuExporter::onGetProperty(GDBusConnection*, const gchar*, const gchar*,
                                          const gchar*, const gchar* property, GError** error,
                                          gpointer) {
  const std::string_view name = property;
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "unknown property %s", property);
  return nullptr;
}

}  // namespace shell::gtk
