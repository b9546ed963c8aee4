# Test tiers: model (GoogleTest, no Qt), window (offscreen Qt), bench (smoke runs of the
# benchmarks), fuzz (bounded libFuzzer runs), e2e (real processes under Xvfb), orca (Orca for
# real, tests/orca/).

function(_suite_add_test name label)
  add_test(NAME ${name} COMMAND ${name} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 600)
endfunction()

# suite_model_test(<name> SOURCES ... LIBS ...)
function(suite_model_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  _suite_add_test(${name} model)
endfunction()

# suite_window_test(<name> SOURCES ... LIBS ...)
# Runs on the offscreen platform with GoogleTest; link suite_window_main for a main() that
# creates the QApplication. common gives the storm tests their reading of STORM_SEEDS and
# STORM_EVENTS (common/testing/storm.h).
function(suite_window_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} suite_window_main desktop_fake common
                        Qt6::Test Qt6::Widgets GTest::gtest)
  _suite_add_test(${name} window)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QT_QPA_FONTDIR=/usr/share/fonts/truetype/dejavu;LC_ALL=C.UTF-8")
endfunction()

# suite_benchmark(<name> SOURCES ... LIBS ...)
# Built always; ctest only runs it once briefly (label bench) so that it cannot rot.
# Figures come from running the executable by hand.
function(suite_benchmark name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  _suite_add_test(${name} bench --benchmark_min_time=0.001)
endfunction()

# suite_fuzzer(<name> SOURCES ... LIBS ... CORPUS <dir> RUNS <n>)
# Only with SUITE_FUZZ (clang); ctest runs a bounded pass over the committed corpus.
function(suite_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT SUITE_FUZZ OR NOT BUILD_TESTING)
    return()
  endif()
  if(NOT ARG_RUNS)
    set(ARG_RUNS 200000)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # Work on a copy so that the run never adds files to the committed corpus.
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            sh -c "rm -rf '${work}' && cp -r '${ARG_CORPUS}' '${work}' && exec \"$0\" -runs=${ARG_RUNS} -seed=1 '${work}'"
            $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 900)
endfunction()

# suite_e2e_test(<target> CAPTION <text> [SCRIPT <file>])
# suite_e2e_scale_test(<target> CAPTION <text>)
# suite_e2e_wayland_test(<target> CAPTION <text>)
# Start the program for real in a fresh working folder filled from its stage folder, with the
# screenshots in e2e-shots/:
#   e2e_<target>          under Xvfb: find the window, screenshot it, close it and expect a
#                         clean exit; a SCRIPT replaces that walk (same arguments)
#   e2e_scale_<target>    at QT_SCALE_FACTOR=2 on a 1280 x 1024 screen: each window with the
#                         caption, and every other window open then, lies within the screen;
#                         the window class is the program's name
#   e2e_wayland_<target>  under a headless Weston: the window titled CAPTION is made and painted
#                         with the desktop entry's app id, and SIGTERM ends the program cleanly
function(suite_e2e_test target)
  _suite_e2e(e2e ${target} ${ARGN})
endfunction()
function(suite_e2e_scale_test target)
  _suite_e2e(scale ${target} ${ARGN})
endfunction()
function(suite_e2e_wayland_test target)
  _suite_e2e(wayland ${target} ${ARGN})
endfunction()

function(_suite_e2e kind target)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CAPTION;SCRIPT" "" ${ARGN})
  suite_stage_dir(${target} stage)
  set(script ${PROJECT_SOURCE_DIR}/tests/e2e/run_${kind}.sh)
  set(name e2e_${kind}_${target})
  set(xwin $<TARGET_FILE:xwin>)
  if(kind STREQUAL "e2e")
    set(name e2e_${target})
    if(ARG_SCRIPT)
      set(script ${ARG_SCRIPT})
    endif()
  elseif(kind STREQUAL "wayland")
    set(xwin) # no X server there
  endif()
  add_test(NAME ${name}
    COMMAND ${script} $<TARGET_FILE:${target}> ${stage} "${ARG_CAPTION}" ${xwin}
            ${CMAKE_BINARY_DIR}/e2e-shots)
  set_tests_properties(${name} PROPERTIES LABELS e2e TIMEOUT 300 ENVIRONMENT "LC_ALL=C.UTF-8")
endfunction()

# suite_orca_test(<name> <script> <arguments...>): a test that runs Orca for real (tests/orca/),
# labelled orca, in a UTF-8 locale for the spoken Russian.
function(suite_orca_test name script)
  if(NOT BUILD_TESTING)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS orca TIMEOUT 300 ENVIRONMENT "LC_ALL=C.UTF-8")
endfunction()
