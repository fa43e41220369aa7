# j7_add_asset_table(<target> <folder> [FUNCTION <name>])
#
# Makes the static library <target> holding the asset table of <folder>, reached through
# `const assets::AssetTable& assets::<name>()` (default: embeddedAssetTable). The table is
# regenerated whenever a file of the folder changes, appears or disappears.
function(j7_add_asset_table target folder)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "FUNCTION" "")
  if(NOT ARG_FUNCTION)
    set(ARG_FUNCTION embeddedAssetTable)
  endif()
  get_filename_component(folder "${folder}" ABSOLUTE)

  # The glob is checked again at every build, so a rebuilt UI with new file names
  # re-runs the configure step; the list file then changes and the table is packed anew
  # (a removed file alone would otherwise leave the old table in place).
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${folder}/*")
  list(SORT files)
  string(REPLACE ";" "\n" file_lines "${files}")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_files.txt")
  file(CONFIGURE OUTPUT "${list_file}" CONTENT "${file_lines}\n" @ONLY)

  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp")
  add_custom_command(
    OUTPUT "${source}"
    COMMAND j7_asset_pack --function ${ARG_FUNCTION} "${folder}" "${source}"
    DEPENDS j7_asset_pack "${list_file}" ${files}
    COMMENT "Packing ${folder} into the asset table ${target}"
    VERBATIM)
  add_library(${target} STATIC "${source}")
  target_link_libraries(${target} PUBLIC j7_assets)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
