# Builds the fuzz targets with a clang build of their own (this folder) and runs each for a short
# while as a test. `./dev fuzz [seconds]` runs them for longer.
set(j7_fuzz_dir "${CMAKE_CURRENT_LIST_DIR}")
set(j7_fuzz_build "${CMAKE_BINARY_DIR}/fuzz-clang")
set(j7_fuzz_targets assets_resolve webhid_page_input invoke_channel)
set(J7_FUZZ_SECONDS 15 CACHE STRING "How long each fuzz test runs")

find_program(J7_CLANG clang)
find_program(J7_CLANGXX clang++)
option(J7_FUZZ_WITH_CLANG "Build the fuzz targets with a separate clang build" ON)
set(j7_fuzzer_files "")
foreach(target IN LISTS j7_fuzz_targets)
  list(APPEND j7_fuzzer_files "${j7_fuzz_build}/j7_fuzz_${target}")
endforeach()
if(J7_FUZZ_WITH_CLANG AND J7_CLANG AND J7_CLANGXX)
  include(ExternalProject)
  ExternalProject_Add(j7_fuzzers_clang
    SOURCE_DIR "${j7_fuzz_dir}"
    BINARY_DIR "${j7_fuzz_build}"
    CMAKE_ARGS
      -DCMAKE_C_COMPILER=${J7_CLANG}
      -DCMAKE_CXX_COMPILER=${J7_CLANGXX}
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target j7_fuzzers
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${j7_fuzzer_files})
endif()

foreach(target IN LISTS j7_fuzz_targets)
  add_test(NAME fuzz_${target}
    COMMAND "${j7_fuzz_dir}/run_fuzzer.sh" "${j7_fuzz_build}/j7_fuzz_${target}"
            "${j7_fuzz_dir}/corpus/${target}" "${CMAKE_CURRENT_BINARY_DIR}/fuzz-run/${target}"
            ${J7_FUZZ_SECONDS})
  set_tests_properties(fuzz_${target} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS fuzz)
endforeach()
