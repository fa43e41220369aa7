#pragma once
// Exports a shell::Menu over D-Bus as com.canonical.dbusmenu, the menu protocol that
// StatusNotifierItem hosts render themselves.

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/menu.h"
#include "shell/result.h"

namespace shell::gtk {

class DbusMenuExporter {
 public:
  // onClicked runs on the main thread, after the D-Bus reply went out.
  DbusMenuExporter(GDBusConnection* connection, std::string objectPath,
                   std::function<void(const std::string& itemId)> onClicked);
  ~DbusMenuExporter();
  DbusMenuExporter(const DbusMenuExporter&) = delete;
  DbusMenuExporter& operator=(const DbusMenuExporter&) = delete;

  Result<void> exportObject();
  // Replaces the layout; hosts hear of it through LayoutUpdated.
  void setMenu(const Menu& menu);
  const std::string& objectPath() const { return objectPath_; }

 private:
  struct Entry {
    std::int32_t dbusId;
    MenuItem item;
  };

  static void onMethodCall(GDBusConnection*, const gchar* sender, const gchar* path,
                           const gchar* interface, const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onGetProperty(GDBusConnection*, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* property, GError** error,
                                 gpointer self);

  void handleMethod(const std::string& method, GVariant* parameters,
                    GDBusMethodInvocation* invocation);
  const Entry* find(std::int32_t dbusId) const;
  GVariant* itemProperties(const Entry& entry, GVariant* names) const;
  GVariant* layoutOf(std::int32_t dbusId, std::int32_t depth, GVariant* names) const;
  bool deliverEvent(std::int32_t dbusId, const std::string& eventId);

  GDBusConnection* connection_;
  std::string objectPath_;
  std::function<void(const std::string&)> onClicked_;
  guint registration_ = 0;
  std::vector<Entry> entries_;
  std::uint32_t revision_ = 1;
  std::int32_t nextId_ = 1;  // 0 is the root; ids are never reused, so stale clicks miss
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Runs fn on the main loop once the pending D-Bus replies are sent (the handler may end the
// program); skipped if the owner of `alive` is gone by then.
void runAfterReplies(GDBusConnection* connection, std::weak_ptr<bool> alive,
                     std::function<void()> fn);

}  // namespace shell::gtk
