# The tray backend: StatusNotifierItem over GDBus with a dbusmenu menu, or an XEmbed status
# icon (included by host/shell/gtk/CMakeLists.txt). Its own library, linked into j7_shell_gtk.
pkg_check_modules(J7_TRAY_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 gdk-x11-3.0 gio-2.0 x11)

add_library(j7_tray_gtk STATIC
  ${CMAKE_CURRENT_LIST_DIR}/../menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_dbusmenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_popup_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_sni.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_status_icon.cpp)
target_include_directories(j7_tray_gtk PUBLIC "${CMAKE_CURRENT_LIST_DIR}/../..")
target_link_libraries(j7_tray_gtk PRIVATE PkgConfig::J7_TRAY_GTK)
target_link_libraries(j7_shell_gtk PUBLIC j7_tray_gtk)
