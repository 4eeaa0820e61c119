# Helpers every folder uses, so that targets look alike and the test and benchmark
# builds stay in step with the libraries.

# Adds every folder below the given roots that holds a CMakeLists.txt.
function(ypk_add_tree)
  foreach(root IN LISTS ARGN)
    if(NOT IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${root}")
      continue()
    endif()
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}"
      "${PROJECT_SOURCE_DIR}/${root}/CMakeLists.txt")
    list(SORT lists)
    foreach(file IN LISTS lists)
      get_filename_component(dir "${file}" DIRECTORY)
      add_subdirectory("${PROJECT_SOURCE_DIR}/${dir}" "${PROJECT_BINARY_DIR}/${dir}")
    endforeach()
  endforeach()
endfunction()

# ypk_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A library (static, or shared with YPK_SHARED_LIBS) whose public headers are found
# relative to the project root.
function(ypk_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(YPK_SHARED_LIBS)
    add_library(${name} SHARED ${ARG_SOURCES})
    # Nothing is exported by macro, and without the <name>_EXPORTS definition the objects
    # are the same as in a static build, so the compiler cache serves both.
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${YPK_WARNING_FLAGS})
  if(YPK_SHARED_LIBS)
    # A static library hands its private libraries on to whatever links it; shared ones
    # must say so, or callers that use them lose them at link time.
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} ${ARG_PRIVATE_LIBS})
  else()
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  endif()
endfunction()

# ypk_executable(name SOURCES ... [LIBS ...])
function(ypk_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${YPK_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# The environment every test runs in: sanitizer options and where the data are.
# intercept_tls_get_addr=0: this toolchain's leak checker guesses the bounds of a library's
# thread-local block, allocated when the library was loaded at run time (the GL driver),
# from 16 bytes it takes for a header of an older C library; when the block happens to lie
# 16 bytes past a page boundary it reads the allocator's own chunk header as bounds, and the
# leak check at exit crashes scanning them. Those blocks stay reachable through the C
# library's own thread records, which the checker scans anyway.
set(YPK_TEST_ENVIRONMENT
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/tsan.supp"
  "YPK_DATA_DIR=${YPK_DATA_DIR}"
  "YPK_SHARED_DIR=${YPK_SHARED_DIR}"
  "YPK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  "FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/tests/platform/ui/fonts.conf")

if(NOT TARGET ypk_tsan_tests)
  add_custom_target(ypk_tsan_tests)
endif()

# Every test includes GoogleTest, and reading it takes a sixth of a test's compile: it is
# read once, into a precompiled header that every test executable reuses.
if(YPK_BUILD_TESTS AND NOT TARGET ypk_test_headers)
  add_executable(ypk_test_headers "${PROJECT_SOURCE_DIR}/tests/support/TestHeaders.cpp")
  target_compile_options(ypk_test_headers PRIVATE ${YPK_WARNING_FLAGS})
  target_link_libraries(ypk_test_headers PRIVATE GTest::gtest GTest::gtest_main)
  target_precompile_headers(ypk_test_headers PRIVATE <gtest/gtest.h>)
endif()

# ypk_test(name SOURCES ... [LIBS ...] [TSAN] [SERIAL] [LABELS ...] [DEPENDS ...] [TIMEOUT s] [COST s])
# A GoogleTest executable. TSAN marks tests that also run under ThreadSanitizer; the
# ThreadSanitizer build builds only those. COST gives about the seconds its longest test
# takes under the sanitizers: a fresh build has no timings of earlier runs, and CTest starts
# the costliest tests first, so that the last minutes are not one long test on one core.
# SERIAL runs each of its tests with no other test beside it: for checks of real input whose
# timing the window system's own scheduling decides on a loaded machine.
function(ypk_test name)
  cmake_parse_arguments(ARG "TSAN;SERIAL" "TIMEOUT;COST" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  if(YPK_SANITIZE STREQUAL "thread" AND NOT ARG_TSAN)
    return()
  endif()
  set(labels ${ARG_LABELS})
  if(ARG_TSAN)
    list(APPEND labels tsan)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${YPK_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM ypk_test_headers)
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  if(ARG_TSAN)
    add_dependencies(ypk_tsan_tests ${name})
  endif()
  # gtest_discover_tests (CMake 3.25) splits list-valued PROPERTIES into separate
  # words, so ENVIRONMENT would keep only its first item and the rest would be read
  # as property names. The environment is set by the command that starts each test
  # instead; discovery runs through the same command. Labels are joined into one
  # ("net,tsan"), which `ctest -L <regex>` still selects by each name.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;${YPK_TEST_ENVIRONMENT}")
  set(label_property)
  if(labels)
    list(JOIN labels "," joined_labels)
    set(label_property LABELS "${joined_labels}")
  endif()
  set(cost_property)
  if(ARG_COST)
    set(cost_property COST ${ARG_COST})
  endif()
  set(serial_property)
  if(ARG_SERIAL)
    set(serial_property RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${label_property} ${cost_property} ${serial_property} TIMEOUT ${ARG_TIMEOUT})
endfunction()

# ypk_bench(name SOURCES ... [LIBS ...] [DEPENDS ...])
function(ypk_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${YPK_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
endfunction()

# add_fuzz_target(name source corpus [PEAK_MB n] [REPLAY_RUNS n] [LABELS ...] [LIBS ...]
#                 [FUZZER_OPTIONS ...])
# `source` defines LLVMFuzzerTestOneInput. This build links the replay driver of
# tests/fuzz/, which runs every file of the `corpus` folder and then a seeded
# mutation run of REPLAY_RUNS inputs (the driver's 4000 when not given); CTest runs it with
# the label "fuzz" (and LABELS). A run whose heap grows by more than PEAK_MB MiB (64 when not
# given) fails. The 'fuzzer' build links libFuzzer against the same source instead and
# lists the target, its corpus, its bound and its FUZZER_OPTIONS (libFuzzer's own, such as
# -max_len or -dict; no spaces) in fuzz_targets.txt of the build folder, for scripts/fuzz.
if(YPK_SANITIZE STREQUAL "fuzzer")
  file(WRITE "${PROJECT_BINARY_DIR}/fuzz_targets.txt" "")
endif()
function(add_fuzz_target name source corpus)
  cmake_parse_arguments(ARG "" "PEAK_MB;REPLAY_RUNS" "LABELS;LIBS;FUZZER_OPTIONS" ${ARGN})
  if(YPK_SANITIZE STREQUAL "thread")
    return()
  endif()
  if(NOT ARG_PEAK_MB)
    set(ARG_PEAK_MB 64)
  endif()
  get_filename_component(corpus_dir "${corpus}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(YPK_SANITIZE STREQUAL "fuzzer")
    add_executable(${name} ${source})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    list(JOIN ARG_FUZZER_OPTIONS " " fuzzer_options)
    file(APPEND "${PROJECT_BINARY_DIR}/fuzz_targets.txt" "${name} ${corpus_dir} ${ARG_PEAK_MB} ${fuzzer_options}\n")
  else()
    add_executable(${name} ${source} "${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzReplayDriver.cpp")
    set(replay_runs)
    if(ARG_REPLAY_RUNS)
      set(replay_runs -runs=${ARG_REPLAY_RUNS})
    endif()
    add_test(NAME ${name} COMMAND ${name} -peak_mb=${ARG_PEAK_MB} ${replay_runs} "${corpus_dir}")
    set(labels fuzz ${ARG_LABELS})
    set_tests_properties(${name} PROPERTIES
      LABELS "${labels}" ENVIRONMENT "${YPK_TEST_ENVIRONMENT}" TIMEOUT 300)
    target_link_libraries(${name} PRIVATE ypk_allocation_meter)
  endif()
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${YPK_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# ypk_test_again(name SUFFIX s ENVIRONMENT var=value... [LABELS ...] [TIMEOUT s] [COST s])
# Runs the whole ypk_test executable once more as one test named name+suffix, with the
# extra variables overriding the test environment, e.g. to run the same checks under
# another time zone and locale. The variables are given on the command line, as for
# ypk_test, because a test's environment property cannot carry a list through
# gtest_discover_tests.
function(ypk_test_again name)
  cmake_parse_arguments(ARG "" "SUFFIX;TIMEOUT;COST" "ENVIRONMENT;LABELS" ${ARGN})
  if(NOT TARGET ${name})
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name}${ARG_SUFFIX}
    COMMAND ${CMAKE_COMMAND} -E env ${YPK_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT}
      $<TARGET_FILE:${name}>)
  set_tests_properties(${name}${ARG_SUFFIX} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_COST)
    set_tests_properties(${name}${ARG_SUFFIX} PROPERTIES COST ${ARG_COST})
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name}${ARG_SUFFIX} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
