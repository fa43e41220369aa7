# Unit tests of the tray, the window behaviour and the tray command (included by
# host/tests/app/CMakeLists.txt).
find_package(PNG REQUIRED)
add_executable(tray_tests
  ${CMAKE_CURRENT_LIST_DIR}/chooser_texts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_command_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_icon_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_labels_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_menu_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_setup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../app/fault_injection.cpp)
# Faults on demand, as in the test build of the program.
target_compile_definitions(tray_tests PRIVATE J7_FAULT_INJECTION=1)
target_link_libraries(tray_tests PRIVATE j7_app PNG::PNG GTest::gtest_main)
gtest_discover_tests(tray_tests DISCOVERY_TIMEOUT 60)

# A StatusNotifierWatcher stand-in for the end-to-end tests of the D-Bus tray.
pkg_check_modules(J7_TRAY_TEST_GIO REQUIRED IMPORTED_TARGET gio-2.0)
add_executable(tray_fake_sni_watcher ${CMAKE_CURRENT_LIST_DIR}/tray_fake_sni_watcher.cpp)
target_link_libraries(tray_fake_sni_watcher PRIVATE PkgConfig::J7_TRAY_TEST_GIO)

# The D-Bus menu of the tray, on a private test bus.
add_executable(tray_dbusmenu_tests ${CMAKE_CURRENT_LIST_DIR}/tray_dbusmenu_test.cpp)
target_link_libraries(tray_dbusmenu_tests PRIVATE j7_tray_gtk PkgConfig::J7_TRAY_TEST_GIO GTest::gtest_main)
gtest_discover_tests(tray_dbusmenu_tests DISCOVERY_TIMEOUT 60)

# Closes a window through the window manager, for the end-to-end tests of the XEmbed tray.
pkg_check_modules(J7_TRAY_TEST_X11 REQUIRED IMPORTED_TARGET x11)
add_executable(tray_close_window ${CMAKE_CURRENT_LIST_DIR}/tray_close_window.cpp)
target_link_libraries(tray_close_window PRIVATE PkgConfig::J7_TRAY_TEST_X11)
