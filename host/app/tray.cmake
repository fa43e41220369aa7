# The tray, its menu, the window behaviour and the page's tray command (included by
# host/app/CMakeLists.txt). setup_app.cpp and dispatch_command.cpp are in j7_app already.
find_package(PNG REQUIRED)

# The tray picture, compiled in (no file is read at run time).
set(J7_TRAY_ICON_PNG "${CMAKE_CURRENT_LIST_DIR}/icons/favicon.png")
set(J7_TRAY_ICON_CPP "${CMAKE_CURRENT_BINARY_DIR}/tray_icon_png.cpp")
add_custom_command(
  OUTPUT "${J7_TRAY_ICON_CPP}"
  COMMAND "${CMAKE_COMMAND}" -DINPUT=${J7_TRAY_ICON_PNG} -DOUTPUT=${J7_TRAY_ICON_CPP}
          -DFUNCTION=app::trayIconPng -DHEADER=app/tray_icon.h
          -P "${CMAKE_CURRENT_LIST_DIR}/icons/embed_bytes.cmake"
  DEPENDS "${J7_TRAY_ICON_PNG}" "${CMAKE_CURRENT_LIST_DIR}/icons/embed_bytes.cmake"
  COMMENT "Compiling the tray picture into the program"
  VERBATIM)

target_sources(j7_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tray_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_tray_language.cpp
  "${J7_TRAY_ICON_CPP}")
target_link_libraries(j7_app PRIVATE PNG::PNG)
