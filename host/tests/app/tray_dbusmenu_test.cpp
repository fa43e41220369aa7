// The tray menu as D-Bus hosts see it (com.canonical.dbusmenu), on a private test bus.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/gtk/tray_dbusmenu.h"

namespace {

constexpr const char* kPath = "/MenuBar";
constexpr const char* kInterface = "com.canonical.dbusmenu";

GDBusConnection* connect(const char* address) {
  GError* error = nullptr;
  auto* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection) ADD_FAILURE() << error->message;
  return connection;
}

class DbusMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    server_ = connect(g_test_dbus_get_bus_address(bus_));
    client_ = connect(g_test_dbus_get_bus_address(bus_));
    ASSERT_TRUE(server_ && client_);
    exporter_ = std::make_unique<shell::gtk::DbusMenuExporter>(
        server_, kPath, [this](const std::string& id) { clicked_.push_back(id); });
    ASSERT_TRUE(exporter_->exportObject().ok());
    exporter_->setMenu(shell::Menu{{{"quit", "退出", true}, {"off", "Off_line", false}}});
  }

  void TearDown() override {
    exporter_.reset();
    g_object_unref(client_);
    g_object_unref(server_);
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

  // Calls from another thread while this one serves the exporter, then lets deferred
  // handlers run. Returns the reply, or null with the error's text in `error`.
  GVariant* call(const char* method, GVariant* parameters, std::string* error = nullptr) {
    const char* name = g_dbus_connection_get_unique_name(server_);
    GVariant* reply = nullptr;
    std::string failure;
    std::atomic<bool> done{false};
    std::thread client([&] {
      GError* e = nullptr;
      reply = g_dbus_connection_call_sync(client_, name, kPath, kInterface, method, parameters,
                                          nullptr, G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, &e);
      if (!reply) {
        failure = e->message;
        g_error_free(e);
      }
      done = true;
      g_main_context_wakeup(nullptr);
    });
    while (!done) g_main_context_iteration(nullptr, TRUE);
    client.join();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (error) *error = failure;
    return reply;
  }

  std::string text(GVariant* value) {
    if (!value) return "<error>";
    gchar* printed = g_variant_print(value, FALSE);
    std::string out = printed;
    g_free(printed);
    g_variant_unref(value);
    return out;
  }

  std::string layout() {
    return text(call("GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0))));
  }

  GTestDBus* bus_ = nullptr;
  GDBusConnection* server_ = nullptr;
  GDBusConnection* client_ = nullptr;
  std::unique_ptr<shell::gtk::DbusMenuExporter> exporter_;
  std::vector<std::string> clicked_;
};

TEST_F(DbusMenuTest, LayoutShowsTheEntriesAsGiven) {
  const std::string l = layout();
  EXPECT_NE(l.find("'children-display': <'submenu'>"), std::string::npos) << l;
  EXPECT_NE(l.find("(1, {'type': <'standard'>, 'label': <'退出'>, 'enabled': <true>"), std::string::npos) << l;
  // Underscores are doubled: hosts read a single one as a mnemonic mark.
  EXPECT_NE(l.find("(2, {'type': <'standard'>, 'label': <'Off__line'>, 'enabled': <false>"), std::string::npos) << l;
}

TEST_F(DbusMenuTest, ClickedRunsTheHandlerForEnabledCurrentEntriesOnly) {
  auto event = [&](int id, const char* kind, std::string* error = nullptr) {
    return call("Event", g_variant_new("(isvu)", id, kind, g_variant_new_int32(0), 0u), error);
  };
  g_variant_unref(event(1, "clicked"));
  EXPECT_EQ(clicked_, std::vector<std::string>{"quit"});
  g_variant_unref(event(2, "clicked"));   // disabled
  g_variant_unref(event(1, "hovered"));   // not a click
  EXPECT_EQ(clicked_.size(), 1u);

  // A new menu gets new ids; a click on an id of the old one is refused.
  exporter_->setMenu(shell::Menu{{{"quit", "Quit", true}}});
  std::string error;
  EXPECT_EQ(event(1, "clicked", &error), nullptr);
  EXPECT_NE(error.find("no menu item with id 1"), std::string::npos) << error;
  EXPECT_NE(layout().find("(3, {'type': <'standard'>, 'label': <'Quit'>"), std::string::npos);
  g_variant_unref(event(3, "clicked"));
  EXPECT_EQ(clicked_, (std::vector<std::string>{"quit", "quit"}));
}

TEST_F(DbusMenuTest, EventGroupReportsUnknownIds) {
  GVariantBuilder events;
  g_variant_builder_init(&events, G_VARIANT_TYPE("a(isvu)"));
  g_variant_builder_add(&events, "(isvu)", 1, "clicked", g_variant_new_int32(0), 0u);
  g_variant_builder_add(&events, "(isvu)", 99, "clicked", g_variant_new_int32(0), 0u);
  EXPECT_EQ(text(call("EventGroup", g_variant_new("(@a(isvu))", g_variant_builder_end(&events)))), "([99],)");
  EXPECT_EQ(clicked_, std::vector<std::string>{"quit"});
}

TEST_F(DbusMenuTest, PropertiesCanBeAskedForByIdAndName) {
  const gint32 none[] = {0};
  const gchar* labelOnly[] = {"label", nullptr};
  EXPECT_EQ(text(call("GetGroupProperties",
                      g_variant_new("(@ai@as)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, none, 0, sizeof(gint32)),
                                    g_variant_new_strv(labelOnly, 1)))),
            "([(1, {'label': <'退出'>}), (2, {'label': <'Off__line'>})],)");
  EXPECT_EQ(text(call("GetProperty", g_variant_new("(is)", 2, "enabled"))), "(<false>,)");
  std::string error;
  EXPECT_EQ(call("GetLayout", g_variant_new("(ii@as)", 42, -1, g_variant_new_strv(nullptr, 0)), &error), nullptr);
  EXPECT_EQ(text(call("AboutToShow", g_variant_new("(i)", 0))), "(false,)");
}

TEST_F(DbusMenuTest, NewMenuIsAnnouncedWithAHigherRevision) {
  std::vector<guint32> revisions;
  const guint subscription = g_dbus_connection_signal_subscribe(
      client_, nullptr, kInterface, "LayoutUpdated", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        guint32 revision = 0;
        gint32 parent = 0;
        g_variant_get(parameters, "(ui)", &revision, &parent);
        static_cast<std::vector<guint32>*>(data)->push_back(revision);
      },
      &revisions, nullptr);
  const std::string before = layout();  // also makes sure the subscription is in place
  const unsigned long beforeRevision = std::stoul(before.substr(1));
  exporter_->setMenu(shell::Menu{{{"quit", "Quit", true}}});
  const std::string after = layout();
  // The exporter may send the signal after its answer to GetLayout; give it time to arrive.
  // The first menu's own announcement can still be on its way on a loaded machine: only the
  // ones after the layout read before the change count.
  const auto announcedSince = [&] {
    std::vector<guint32> newer;
    for (guint32 revision : revisions) if (revision > beforeRevision) newer.push_back(revision);
    return newer;
  };
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (announcedSince().empty() && g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  // A second announcement of the same change would come at once; give it a moment.
  for (int i = 0; i < 50; ++i) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  g_dbus_connection_signal_unsubscribe(client_, subscription);
  revisions = announcedSince();
  ASSERT_EQ(revisions.size(), 1u);
  // The layout's revision is the one announced, and it grew.
  EXPECT_EQ(after.rfind("(" + std::to_string(revisions[0]) + ", (0,", 0), 0u) << after;
  EXPECT_LT(beforeRevision, revisions[0]) << before;
}

}  // namespace
