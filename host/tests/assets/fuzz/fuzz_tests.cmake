# The fuzz target of the request resolver, and a test that runs it for a short while.
# A clang build with J7_BUILD_FUZZERS=ON builds it here; a g++ build hands it to a small
# clang build of its own (only the asset code and this folder), so CI always fuzzes.
set(j7_fuzz_dir "${CMAKE_CURRENT_SOURCE_DIR}/fuzz")

if(J7_BUILD_FUZZERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_subdirectory(fuzz)
  set(j7_fuzzer "$<TARGET_FILE:j7_assets_fuzz_resolve>")
else()
  find_program(J7_CLANG clang)
  find_program(J7_CLANGXX clang++)
  option(J7_FUZZ_WITH_CLANG "Build the fuzz targets with a separate clang build" ON)
  set(j7_fuzz_build "${CMAKE_CURRENT_BINARY_DIR}/fuzz-clang")
  set(j7_fuzzer "${j7_fuzz_build}/j7_assets_fuzz_resolve")
  if(J7_FUZZ_WITH_CLANG AND J7_CLANG AND J7_CLANGXX)
    include(ExternalProject)
    ExternalProject_Add(j7_assets_fuzzers
      SOURCE_DIR "${j7_fuzz_dir}"
      BINARY_DIR "${j7_fuzz_build}"
      CMAKE_ARGS
        -DCMAKE_C_COMPILER=${J7_CLANG}
        -DCMAKE_CXX_COMPILER=${J7_CLANGXX}
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
      BUILD_ALWAYS ON
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS "${j7_fuzzer}")
  endif()
endif()

add_test(NAME assets_fuzz_resolve
  COMMAND "${j7_fuzz_dir}/run_fuzzer.sh" "${j7_fuzzer}" "${j7_fuzz_dir}/seeds"
          "${CMAKE_CURRENT_BINARY_DIR}/fuzz-run" 20)
set_tests_properties(assets_fuzz_resolve PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
