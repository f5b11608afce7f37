# Build rules shared by every deliverable and test of the project.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# Narrow literals are ANSI code page 936 text; sources are UTF-8.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-finput-charset=UTF-8;-fexec-charset=GBK;-Wall;-Wno-unknown-pragmas>")
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX)
# One file per deliverable: the C and C++ run-times and winpthread are linked in.
add_link_options(-static -static-libgcc -static-libstdc++)
# Sections start on page boundaries in the file as in memory: Wine then maps an image's pages as
# they are touched instead of reading the whole file in at load.
add_link_options(-Wl,--file-alignment,4096)

set(TARVO_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with python3-cryptography for the stand-in peers")
# The Wine prefix the tests run in: the one scripts/test.sh makes (TARVO_PREFIX there).
set(TARVO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
find_program(TARVO_WINE64 wine64 PATHS /usr/lib/wine /usr/bin NO_DEFAULT_PATH REQUIRED)
set(TARVO_TEST_ENV
  WINEPREFIX=${TARVO_WINEPREFIX}
  WINEDEBUG=-all
  # A test program that crashes ends at once instead of waiting in Wine's debugger.
  WINEDLLOVERRIDES=winemenubuilder.exe=d\;mscoree=d\;mshtml=d\;winedbg.exe=d
  LC_ALL=zh_CN.UTF-8
  TARVO_WINE64=${TARVO_WINE64}
  TARVO_PYTHON=${TARVO_PYTHON}
  TARVO_SOURCE_DIR=${CMAKE_SOURCE_DIR}
  TARVO_BINARY_DIR=${CMAKE_BINARY_DIR})
# Every test runs through this: it owns the test's output and ends when the test's process does
# (see the script for why).
set(TARVO_TEST_RUNNER ${TARVO_PYTHON} ${CMAKE_SOURCE_DIR}/tests/run_test.py)

# Version resource and application manifest of a deliverable.
# tarvo_add_version_resource(target VERSION a.b.c.d DESCRIPTION text [MANIFEST file])
function(tarvo_add_version_resource target)
  cmake_parse_arguments(V "" "VERSION;DESCRIPTION;MANIFEST" "" ${ARGN})
  string(REPLACE "." "," V_VERSION_COMMAS ${V_VERSION})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(V_FILE_TYPE VFT_DLL)
    set(V_MANIFEST_ID 2)
    set(V_EXT dll)
  else()
    set(V_FILE_TYPE VFT_APP)
    set(V_MANIFEST_ID 1)
    set(V_EXT exe)
  endif()
  get_target_property(V_OUTPUT_NAME ${target} OUTPUT_NAME)
  if(NOT V_OUTPUT_NAME)
    set(V_OUTPUT_NAME ${target})
  endif()
  set(V_MANIFEST_LINE "")
  if(V_MANIFEST)
    file(REAL_PATH ${V_MANIFEST} manifest BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set(V_MANIFEST_LINE "${V_MANIFEST_ID} 24 \"${manifest}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# A GoogleTest executable run under Wine as one CTest test.
# tarvo_add_gtest(name SOURCES ... [LIBS ...] [LOCKS ...] [LABELS ...] [TIMEOUT s])
function(tarvo_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LOCKS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} deps::gtest_main)
  add_test(NAME ${name} COMMAND ${TARVO_TEST_RUNNER} ${TARVO_WINE64} $<TARGET_FILE:${name}>)
  tarvo_set_test_properties(${name} "${T_LOCKS}" "${T_LABELS}" "${T_TIMEOUT}")
endfunction()

# A test driven by a Python script (stand-in peers, whole-program runs).
# tarvo_add_python_test(name SCRIPT file [ARGS ...] [DEPENDS targets] [LOCKS ...] [TIMEOUT s])
function(tarvo_add_python_test name)
  cmake_parse_arguments(T "" "SCRIPT;TIMEOUT" "ARGS;DEPENDS;LOCKS;LABELS" ${ARGN})
  file(REAL_PATH ${T_SCRIPT} script BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${TARVO_TEST_RUNNER} ${TARVO_PYTHON} ${script} ${T_ARGS})
  tarvo_set_test_properties(${name} "${T_LOCKS}" "${T_LABELS}" "${T_TIMEOUT}")
endfunction()

# A GoogleTest executable that a Python script runs (from an installation folder with its own
# settings.ini, beside stand-in peers); the script gets the executable's path as its argument.
# tarvo_add_driven_gtest(name SOURCES ... SCRIPT file [LIBS ...] [LOCKS ...] [TIMEOUT s])
function(tarvo_add_driven_gtest name)
  cmake_parse_arguments(T "" "SCRIPT;TIMEOUT" "SOURCES;LIBS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} deps::gtest_main)
  tarvo_add_python_test(${name} SCRIPT ${T_SCRIPT} ARGS $<TARGET_FILE:${name}> LOCKS ${T_LOCKS}
                        TIMEOUT ${T_TIMEOUT})
endfunction()

# Runs some tests of a GoogleTest executable once more in another locale: Wine takes the ANSI code
# page from LC_ALL (C.UTF-8 gives 1252, with UTF-8 file names on the Linux side). The run fails
# when the filter selects no test that runs.
# tarvo_add_locale_run(target LOCALE name FILTER gtest-filter [LOCKS ...])
function(tarvo_add_locale_run target)
  cmake_parse_arguments(L "" "LOCALE;FILTER" "LOCKS" ${ARGN})
  string(MAKE_C_IDENTIFIER ${L_LOCALE} suffix)
  add_test(NAME ${target}_${suffix}
           COMMAND ${TARVO_TEST_RUNNER} ${TARVO_PYTHON} ${CMAKE_SOURCE_DIR}/tests/helpers/filtered_gtest.py
                   $<TARGET_FILE:${target}> ${L_FILTER})
  tarvo_set_test_properties(${target}_${suffix} "${L_LOCKS}" "" "")
  set_tests_properties(${target}_${suffix} PROPERTIES ENVIRONMENT_MODIFICATION "LC_ALL=set:${L_LOCALE}")
endfunction()

function(tarvo_set_test_properties name locks labels timeout)
  if(NOT timeout)
    set(timeout 300)
  endif()
  # The runner ends a test that overruns before CTest would, so the failure names what held it.
  math(EXPR runner_limit "${timeout} - 15")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${TARVO_TEST_ENV};TARVO_TEST_LIMIT=${runner_limit}"
                       TIMEOUT ${timeout})
  if(locks)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# A GoogleTest executable that looks at real pixels: run under Xvfb in a second Wine prefix that
# uses the X11 display driver (build/wineprefix-x11).
# tarvo_add_xvfb_gtest(name SOURCES ... [LIBS ...] [TIMEOUT s])
function(tarvo_add_xvfb_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} deps::gtest_main)
  add_test(NAME ${name}
           COMMAND ${TARVO_TEST_RUNNER} ${TARVO_PYTHON} ${CMAKE_SOURCE_DIR}/tests/xvfb_gtest.py $<TARGET_FILE:${name}>)
  tarvo_set_test_properties(${name} "wineprefix-x11" "pixels" "${T_TIMEOUT}")
endfunction()

# One test executable per tests/*Test.cpp file of a folder, named PREFIX + file name; files named
# *PixelsTest.cpp run under Xvfb.
# tarvo_add_gtests_in(dir PREFIX p LIBS ... [LOCKS ...])
function(tarvo_add_gtests_in dir)
  cmake_parse_arguments(T "" "PREFIX;TIMEOUT" "LIBS;LOCKS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*Test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${dir}/*Support.cpp)
  foreach(test ${tests})
    get_filename_component(name ${test} NAME_WE)
    if(name MATCHES "PixelsTest$")
      tarvo_add_xvfb_gtest(${T_PREFIX}${name} SOURCES ${test} ${helpers} LIBS ${T_LIBS} TIMEOUT ${T_TIMEOUT})
    else()
      tarvo_add_gtest(${T_PREFIX}${name} SOURCES ${test} ${helpers} LIBS ${T_LIBS} LOCKS ${T_LOCKS}
                      TIMEOUT ${T_TIMEOUT})
    endif()
  endforeach()
endfunction()

# A zip archive packed at build time from a folder, as resource ID of type "ZIPRES" in an OBJECT
# library: tarvo_add_zip_resource(target DIR folder PREFIX folder-inside-zip ID n); PREFIX . puts the
# files at the archive's root, and an ID that is a name makes a named resource.
function(tarvo_add_zip_resource target)
  cmake_parse_arguments(Z "" "DIR;PREFIX;ID" "" ${ARGN})
  file(REAL_PATH ${Z_DIR} dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*)
  set(zip ${CMAKE_CURRENT_BINARY_DIR}/${target}.zip)
  add_custom_command(OUTPUT ${zip}
    COMMAND ${TARVO_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/pack-zip.py ${dir} ${Z_PREFIX} ${zip}
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/scripts/pack-zip.py VERBATIM)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  file(WRITE ${rc} "${Z_ID} ZIPRES \"${zip}\"\n")
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${zip})
  add_library(${target} OBJECT ${rc})
endfunction()
