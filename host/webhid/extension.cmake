# j7_webhid: the page extension (needs the shell and, for --simulate, the embedded asset table).
set(J7_NAVIGATOR_HID_JS "${CMAKE_CURRENT_SOURCE_DIR}/page/navigator_hid.js")
set(J7_NAVIGATOR_HID_CPP "${CMAKE_CURRENT_BINARY_DIR}/navigator_hid_source.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${J7_NAVIGATOR_HID_JS}")
file(READ "${J7_NAVIGATOR_HID_JS}" J7_NAVIGATOR_HID_TEXT)
file(WRITE "${J7_NAVIGATOR_HID_CPP}.in"
  "// Generated from host/webhid/page/navigator_hid.js.\n"
  "namespace webhid {\n"
  "extern const char* const kNavigatorHidSource;\n"
  "const char* const kNavigatorHidSource = R\"j7hidjs(${J7_NAVIGATOR_HID_TEXT})j7hidjs\";\n"
  "}\n")
configure_file("${J7_NAVIGATOR_HID_CPP}.in" "${J7_NAVIGATOR_HID_CPP}" COPYONLY)

if(TARGET j7_shell)
  add_library(j7_webhid STATIC webhid_extension.cpp "${J7_NAVIGATOR_HID_CPP}")
  target_link_libraries(j7_webhid PUBLIC j7_webhid_core j7_shell)
  if(TARGET j7_assets_embedded)
    target_link_libraries(j7_webhid PRIVATE j7_assets_embedded)
  endif()
  if(TARGET j7_assets)
    target_link_libraries(j7_webhid PRIVATE j7_assets)
  endif()
endif()
