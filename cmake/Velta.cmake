# Build helpers shared by every folder.

set(VELTA_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VELTA_STAGE_DIR ${PROJECT_BINARY_DIR}/stage)

# A module that is unloaded with dlclose must really go away, so that a
# replaced file takes effect on the next load.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
endif()

# velta_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                [ENVIRONMENT <VAR=value...>] [CASES | SHARDS <n>] [DISPLAY]
#                [TIMEOUT <seconds> [<seconds sanitized>]])
# A GoogleTest executable registered with CTest. A unit-test executable is one
# CTest test that runs all its cases in one process (starting a process per
# case costs more than most cases take, most of all under the sanitizers);
# gtest's brief output still names every failing case. SHARDS <n> splits a
# long-running executable into n CTest tests through gtest's sharding, so that
# they run in parallel. CASES registers every case as a CTest test of its own:
# for end-to-end and window tests, whose cases start programs, servers or
# windows and are slow enough to run side by side.
#
# DISPLAY tests carry the label "display"; tests whose cases run threads or
# other processes carry "threads". scripts/stress.sh runs both many times side
# by side under load.
#
# TIMEOUT gives each CTest test of the executable a time limit of its own:
# every test that starts a process or a tool, or waits for one, has one of
# about four times its longest case's duration on a loaded machine, so that a
# wait that never ends (a child that keeps busy or keeps printing) costs
# minutes, not CTest's limit for all tests. The second value is the limit in
# the sanitizer build (the sanitizers slow some tests eightfold, others
# hardly at all); without it the first counts there too.
#
# The sanitizer build compiles and runs the tests of the core folders (those
# added while VELTA_CORE_SCOPE is on). With VELTA_CORE_TESTS off, a build that
# is not sanitized leaves them to it: the executables are defined but neither
# built by default nor registered, so that a full test run (scripts/test.sh)
# compiles and runs each of them once.
option(VELTA_CORE_TESTS "Build and register the core folders' tests also when not sanitizing" ON)

# The time limit in this build of a test with TIMEOUT <seconds> [<seconds
# sanitized>]; empty without one.
function(velta_test_timeout out)
  set(limit "")
  list(LENGTH ARGN count)
  if(count GREATER 2)
    message(FATAL_ERROR "TIMEOUT takes a limit and, for the sanitizer build, another: ${ARGN}")
  endif()
  if(count GREATER 0)
    list(GET ARGN 0 limit)
    if(VELTA_SANITIZE AND count EQUAL 2)
      list(GET ARGN 1 limit)
    endif()
  endif()
  set(${out} ${limit} PARENT_SCOPE)
endfunction()

function(velta_add_test name)
  cmake_parse_arguments(T "CASES;DISPLAY" "SHARDS" "SOURCES;LIBS;LABELS;ENVIRONMENT;TIMEOUT" ${ARGN})
  if(T_DISPLAY)
    list(APPEND T_LABELS display)
  endif()
  velta_test_timeout(timeout ${T_TIMEOUT})
  if(VELTA_CORE_SCOPE AND NOT VELTA_CORE_TESTS AND NOT VELTA_SANITIZE)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  # The test framework's headers are the most expensive part of every test
  # file: one precompiled header serves every test executable (one per test
  # executable would take about 110 MB of disk and as long to make as it saves
  # in the files of that test). GCC accepts it only where the code model flags
  # match, and Qt asks for -fPIC: every test compiles with it. The compiler
  # cache serves it and the files compiled with it, also from another clone.
  if(VELTA_TEST_PCH AND NOT TARGET velta_test_pch)
    set(pch_source "${PROJECT_BINARY_DIR}/velta_test_pch.cpp")
    if(NOT EXISTS "${pch_source}")
      file(WRITE "${pch_source}" "// Carries the shared precompiled header of the tests.\n")
    endif()
    add_library(velta_test_pch OBJECT "${pch_source}")
    target_link_libraries(velta_test_pch PRIVATE GTest::gmock GTest::gtest Threads::Threads)
    target_compile_options(velta_test_pch PRIVATE -fPIE -fPIC -O0)
    target_precompile_headers(velta_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  # The test code itself is not optimised (the code under test keeps its
  # build's optimisation): most of a test file's compile time would otherwise
  # go into optimising the framework's expansions.
  target_compile_options(${name} PRIVATE -fPIE -fPIC -O0)
  if(VELTA_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM velta_test_pch)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})

  # Tests that show windows on a real display get an X server of their own
  # per test process, so that tests running side by side cannot move each
  # other's pointer or cover each other's windows.
  if(T_DISPLAY)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/with_display.sh)
  endif()

  if(T_CASES)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      TEST_LIST ${name}_TESTS)
    # Labels and environment are set by a script of our own that CTest runs
    # after the discovery: passed through the discovery's PROPERTIES, a list
    # value (two labels, two variables) would be split into separate arguments
    # and shift every property after it.
    set(props "")
    if(T_LABELS)
      string(APPEND props " LABELS [==[${T_LABELS}]==]")
    endif()
    if(T_ENVIRONMENT)
      string(APPEND props " ENVIRONMENT [==[${T_ENVIRONMENT}]==]")
    endif()
    if(timeout)
      string(APPEND props " TIMEOUT ${timeout}")
    endif()
    if(props)
      set(props_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
      file(WRITE "${props_file}"
        "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES${props})\nendif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props_file}")
    endif()
    return()
  endif()

  set(shards 1)
  if(T_SHARDS)
    set(shards ${T_SHARDS})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    set(env ${T_ENVIRONMENT})
    if(shards EQUAL 1)
      set(test_name ${name})
    else()
      set(test_name ${name}.shard${i})
      list(APPEND env GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${i})
    endif()
    add_test(NAME ${test_name} COMMAND ${name} --gtest_brief=1)
    if(T_LABELS)
      set_property(TEST ${test_name} PROPERTY LABELS ${T_LABELS})
    endif()
    if(env)
      set_property(TEST ${test_name} PROPERTY ENVIRONMENT ${env})
    endif()
    if(timeout)
      set_property(TEST ${test_name} PROPERTY TIMEOUT ${timeout})
    endif()
  endforeach()
endfunction()

# velta_check_test_limits(): after every test is registered, a test that
# lists them all as CTest does (the cases of CASES executables included) and
# fails on one that starts a process (labelled display, threads or late, or
# run through a wrapper or a tool such as scripts/with_display.sh or cmake)
# without a TIMEOUT of its own (scripts/check_test_limits.py).
function(velta_check_test_limits)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME TestsThatStartProcessesHaveTimeLimits
    COMMAND ${Python3_EXECUTABLE} -B ${PROJECT_SOURCE_DIR}/scripts/check_test_limits.py ${PROJECT_BINARY_DIR})
  set_tests_properties(TestsThatStartProcessesHaveTimeLimits PROPERTIES LABELS structure TIMEOUT 300)
endfunction()

# velta_add_late_check(<name> TEST <executable> FILTER <cases...>
#                      PROGRAMS <names...> TIMEOUT <seconds> [<seconds sanitized>]
#                      [LABELS <labels...>] [ENVIRONMENT <VAR=value...>])
# The cases of a test executable that start programs (gtest patterns), run
# once more with the programs ending late and the test's looks at them in
# /proc coming late (the preloaded library of platform/testing/late_end.cpp,
# with PROGRAMS as its VELTA_LATE_PROGRAMS): what a loaded machine does to a
# test that waits for a child. The test carries the labels "late" and
# "threads", so that scripts/stress.sh runs it with the other tests of
# processes, or alone (label "late"). In the sanitizer build the sanitizer's
# run-time comes first in LD_PRELOAD, as it has to; the library takes it out
# again for the programs the test starts (the system's tools are not
# sanitized; ours load it themselves).
function(velta_add_late_check name)
  cmake_parse_arguments(L "" "TEST" "FILTER;PROGRAMS;LABELS;ENVIRONMENT;TIMEOUT" ${ARGN})
  if(NOT TARGET velta_late_end)
    message(FATAL_ERROR "velta_add_late_check(${name}): the preloaded library velta_late_end is not built")
  endif()
  get_target_property(excluded ${L_TEST} EXCLUDE_FROM_ALL)
  if(excluded)
    return()
  endif()
  set(preload "$<TARGET_FILE:velta_late_end>")
  if(VELTA_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(preload "${asan}:${preload}")
  endif()
  string(REPLACE ";" "," programs "${L_PROGRAMS}")
  string(REPLACE ";" ":" filter "${L_FILTER}")
  add_test(NAME ${name} COMMAND ${L_TEST} --gtest_brief=1 "--gtest_filter=${filter}")
  add_dependencies(${L_TEST} velta_late_end)
  velta_test_timeout(timeout ${L_TIMEOUT})
  if(NOT timeout)
    message(FATAL_ERROR "velta_add_late_check(${name}) needs a TIMEOUT")
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "late;threads;${L_LABELS}"
    ENVIRONMENT "LD_PRELOAD=${preload};VELTA_LATE_PROGRAMS=${programs};${L_ENVIRONMENT}"
    TIMEOUT ${timeout})
endfunction()

# velta_add_version_record(<target> [VERSION <major.minor.release.build>])
# Embeds the file's version record: a fixed 16-byte record (the magic
# "VELTAVER", then major, minor, release and build as 16-bit little-endian
# numbers) in the ELF section ".velta_version", which platform/version_record.h
# reads without running the file. The version defaults to the project's
# (missing numbers are 0).
function(velta_add_version_record target)
  cmake_parse_arguments(V "" "VERSION" "" ${ARGN})
  set(version "${PROJECT_VERSION}")
  if(V_VERSION)
    set(version "${V_VERSION}")
  endif()
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts count)
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  if(NOT count EQUAL 4)
    message(FATAL_ERROR "velta_add_version_record(${target}): bad version ${version}")
  endif()
  foreach(p IN LISTS parts)
    if(NOT p MATCHES "^[0-9]+$" OR p GREATER 65535)
      message(FATAL_ERROR "velta_add_version_record(${target}): bad version ${version}")
    endif()
  endforeach()
  list(GET parts 0 VR_MAJOR)
  list(GET parts 1 VR_MINOR)
  list(GET parts 2 VR_RELEASE)
  list(GET parts 3 VR_BUILD)
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.c)
  file(CONFIGURE OUTPUT ${src} @ONLY CONTENT [=[
/* Generated by velta_add_version_record: the version record of this file. */
#include <stdint.h>
struct velta_version_record {
  char magic[8];
  uint16_t major, minor, release, build;
};
__attribute__((section(".velta_version"), used, aligned(8)))
static const struct velta_version_record velta_version_record_of_file = {
    {'V', 'E', 'L', 'T', 'A', 'V', 'E', 'R'}, @VR_MAJOR@, @VR_MINOR@, @VR_RELEASE@, @VR_BUILD@};
]=])
  target_sources(${target} PRIVATE ${src})
endfunction()

# velta_add_runtime_library(<name> SOURCES <files...> EXPORTS <symbols...>
#                           [LIBS <targets...>] [NO_STAGE] [VERSION <a.b.c.d>])
# A run-time module loaded with dlopen: <name>.so, hidden visibility, only the
# listed extern "C" symbols exported. A test checks the exported symbol list.
# The module carries a version record (project version unless VERSION says).
function(velta_add_runtime_library name)
  cmake_parse_arguments(L "NO_STAGE" "VERSION" "SOURCES;LIBS;EXPORTS" ${ARGN})
  if(NOT L_EXPORTS)
    message(FATAL_ERROR "velta_add_runtime_library(${name}): EXPORTS is required")
  endif()
  add_library(${name} MODULE ${L_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE velta_abi)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  if(NOT VELTA_SANITIZE)
    # The sanitizer runtimes live in the executable, so -z defs cannot hold there.
    target_link_options(${name} PRIVATE -Wl,-z,defs)
  endif()
  if(L_LIBS)
    target_link_libraries(${name} PRIVATE ${L_LIBS})
  endif()
  if(L_VERSION)
    velta_add_version_record(${name} VERSION ${L_VERSION})
  else()
    velta_add_version_record(${name})
  endif()
  string(REPLACE ";" "," exports "${L_EXPORTS}")
  add_test(NAME ${name}.exports
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${name}> -DEXPORTS=${exports}
            -P ${VELTA_CMAKE_DIR}/CheckExports.cmake)
  # It runs the symbol lister: a limit of its own.
  set_tests_properties(${name}.exports PROPERTIES TIMEOUT 60)
  if(NOT L_NO_STAGE)
    set_property(GLOBAL APPEND PROPERTY VELTA_STAGE_LIBS ${name})
  endif()
endfunction()

# velta_forbid_dependencies(<module target> <regex...>)
# A test that fails when the module depends, directly or through another
# library, on a shared library whose file name matches one of the patterns:
# what the layering keeps out of a module stays out of it at run time too.
function(velta_forbid_dependencies target)
  string(REPLACE ";" "," patterns "${ARGN}")
  add_test(NAME ${target}.dependencies
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${target}> "-DFORBID=${patterns}"
            -P ${VELTA_CMAKE_DIR}/CheckNeeded.cmake)
  set_tests_properties(${target}.dependencies PROPERTIES LABELS core TIMEOUT 60)
endfunction()

# The libraries a calculation library never needs: XML, regular expressions,
# compression, JSON, networking, pictures, user interface.
set(VELTA_CALC_FORBIDDEN_LIBS
  "^libpugixml" "^libpcre2" "^libz[.]so" "^libcurl" "^libjpeg" "^libpng" "^libQt" "^libfreetype" "^libGL")

# velta_stage_program(<target>): the program goes into the install folder of
# the staged installation. It carries the project's version record.
function(velta_stage_program target)
  velta_add_version_record(${target})
  set_property(GLOBAL APPEND PROPERTY VELTA_STAGE_PROGRAMS ${target})
endfunction()

# velta_stage_files(DEPENDS <targets...> DESTINATION <folder below the stage>
#                   FILES <absolute paths...>)
# Files produced by the build (sample data, pictures) that the staged
# installation carries.
function(velta_stage_files)
  cmake_parse_arguments(S "" "DESTINATION" "DEPENDS;FILES" ${ARGN})
  foreach(f IN LISTS S_FILES)
    set_property(GLOBAL APPEND PROPERTY VELTA_STAGE_FILE_ENTRIES "${f}|${S_DESTINATION}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VELTA_STAGE_DEPENDS ${S_DEPENDS})
endfunction()

# Called once at the end of the top-level list file: the target velta_stage
# builds the sample installation under build/stage.
function(velta_finish_stage)
  get_property(libs GLOBAL PROPERTY VELTA_STAGE_LIBS)
  get_property(programs GLOBAL PROPERTY VELTA_STAGE_PROGRAMS)
  get_property(entries GLOBAL PROPERTY VELTA_STAGE_FILE_ENTRIES)
  get_property(deps GLOBAL PROPERTY VELTA_STAGE_DEPENDS)
  set(content "set(STAGE_DIR \"${VELTA_STAGE_DIR}\")\n")
  string(APPEND content "set(STAGE_LIBS \"\")\n")
  foreach(l IN LISTS libs)
    string(APPEND content "list(APPEND STAGE_LIBS \"$<TARGET_FILE:${l}>\")\n")
  endforeach()
  string(APPEND content "set(STAGE_PROGRAMS \"\")\n")
  foreach(p IN LISTS programs)
    string(APPEND content "list(APPEND STAGE_PROGRAMS \"$<TARGET_FILE:${p}>\")\n")
  endforeach()
  string(APPEND content "set(STAGE_FILES \"\")\n")
  foreach(e IN LISTS entries)
    string(APPEND content "list(APPEND STAGE_FILES \"${e}\")\n")
  endforeach()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/stage_manifest.cmake CONTENT "${content}")
  add_custom_target(velta_stage
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/stage_manifest.cmake
            -P ${VELTA_CMAKE_DIR}/StageInstall.cmake
    COMMENT "Staging the sample installation in ${VELTA_STAGE_DIR}"
    VERBATIM)
  if(libs OR programs OR deps)
    add_dependencies(velta_stage ${libs} ${programs} ${deps})
  endif()
endfunction()

# velta_add_fuzz_target(<name> SOURCES <files...> [LIBS <targets...>] CORPUS <folder>)
# A fuzz target defines LLVMFuzzerTestOneInput. In a libFuzzer build
# (VELTA_FUZZ, clang, see scripts/fuzz.sh) it becomes a fuzzer; in every other
# build it is linked with a small driver that runs the committed corpus once,
# registered with CTest as <name>.corpus (regression mode).
function(velta_add_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_CORPUS)
    message(FATAL_ERROR "velta_add_fuzz_target(${name}): CORPUS is required")
  endif()
  # Like the core folders' tests (see velta_add_test), a core folder's corpus
  # run is left to the sanitizer build when VELTA_CORE_TESTS is off.
  if(VELTA_CORE_SCOPE AND NOT VELTA_CORE_TESTS AND NOT VELTA_SANITIZE AND NOT VELTA_FUZZ)
    add_executable(${name} EXCLUDE_FROM_ALL ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS} velta_fuzz_driver)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(VELTA_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY VELTA_FUZZ_TARGETS "${name}|${F_CORPUS}")
  else()
    target_link_libraries(${name} PRIVATE velta_fuzz_driver)
    if(BUILD_TESTING)
      add_test(NAME ${name}.corpus COMMAND ${name} ${F_CORPUS})
      set_tests_properties(${name}.corpus PROPERTIES LABELS "core;fuzz")
    endif()
  endif()
endfunction()

# Writes the list of fuzz targets and their corpora for scripts/fuzz.sh.
function(velta_finish_fuzz)
  if(VELTA_FUZZ)
    get_property(entries GLOBAL PROPERTY VELTA_FUZZ_TARGETS)
    set(content "")
    foreach(e IN LISTS entries)
      string(REPLACE "|" ";" parts "${e}")
      list(GET parts 0 target)
      list(GET parts 1 corpus)
      string(APPEND content "$<TARGET_FILE:${target}> ${corpus}\n")
    endforeach()
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz_targets.txt CONTENT "${content}")
  endif()
endfunction()

# Every target made by the folders below DIR, in the order they were made.
function(velta_collect_targets out dir)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    velta_collect_targets(sub_found ${sub})
    list(APPEND found ${sub_found})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# velta_header_only_path(<out> <folder> <dir>): whether the headers in <dir>, a
# folder at or below <folder>, belong to the library whose sources are in
# <folder>: every folder on the way down holds headers only (no source file, no
# CMakeLists.txt of its own) and is no folder of tests, fuzz targets, tools or
# benchmarks. A sub-folder with sources belongs to the library of its sources.
function(velta_header_only_path out folder dir)
  set(result ON)
  while(NOT dir STREQUAL folder)
    get_filename_component(name "${dir}" NAME)
    file(GLOB sources LIST_DIRECTORIES false "${dir}/*.cpp" "${dir}/*.c")
    if(sources OR EXISTS "${dir}/CMakeLists.txt" OR name MATCHES "^(tests|testing|fuzz|tools|bench)$")
      set(result OFF)
      break()
    endif()
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A library's headers are reachable only through the library. Instead of the
# source tree, every library and program of ours has as its include folder a
# folder in the build tree with links to the headers of its own folders (those
# of its sources, and of the sub-folders below them that hold headers only; an
# interface library lists its headers in VELTA_HEADERS), and a library offers
# it to those that link it. Code that includes a header
# of a library it does not link then fails to compile. The include paths in the
# code stay the same ("platform/files.h"); a header added to a folder is linked
# at the next build, which re-runs the configuration. Tests, fuzz targets,
# benchmarks and tools, and the helpers of tests, see the whole tree.
# The compiler still looks for a name in quotes in the including file's folder
# first, and no option turns that off, so that "../report/picture.h" would
# reach any header of the source tree past the include folder. A sealed
# target's compiles therefore run through cmake/sealed_compile.sh, which holds
# each to the seal by the compiler's own list of the files it read (its
# dependency file): a header of the source tree that none of the compile's
# include folders holds fails the compile, however the include was written.
function(velta_seal_headers)
  set(roots "${PROJECT_BINARY_DIR}/include-roots")
  file(REMOVE_RECURSE "${roots}")
  velta_collect_targets(targets ${PROJECT_SOURCE_DIR})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "_LIBRARY$|^EXECUTABLE$")
      continue()
    endif()
    get_target_property(target_dir ${target} SOURCE_DIR)
    get_target_property(whole_tree ${target} VELTA_WHOLE_TREE)
    set(folders)
    get_target_property(sources ${target} SOURCES)
    if(sources)
      foreach(src IN LISTS sources)
        if(IS_ABSOLUTE "${src}")
          set(src_path "${src}")
        else()
          set(src_path "${target_dir}/${src}")
        endif()
        string(FIND "${src_path}" "${PROJECT_BINARY_DIR}/" in_build)
        if(NOT in_build EQUAL 0)
          get_filename_component(folder "${src_path}" DIRECTORY)
          list(APPEND folders "${folder}")
        endif()
      endforeach()
    endif()
    # The build's own probes of this rule (tests/structure) are sealed too.
    get_target_property(probe ${target} VELTA_SEALED_PROBE)
    foreach(folder IN LISTS folders ITEMS "${target_dir}")
      file(RELATIVE_PATH rel_folder "${PROJECT_SOURCE_DIR}" "${folder}")
      if("/${rel_folder}/" MATCHES "/(tests|testing|fuzz|tools|bench)/" AND NOT probe)
        set(whole_tree ON)
      endif()
    endforeach()
    if(whole_tree)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
      endif()
      continue()
    endif()
    get_target_property(headers ${target} VELTA_HEADERS)
    if(headers)
      list(TRANSFORM headers PREPEND "${target_dir}/")
    else()
      if(NOT folders)
        get_target_property(interface_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
        if(NOT interface_dirs OR NOT "${PROJECT_SOURCE_DIR}" IN_LIST interface_dirs)
          continue()
        endif()
        set(folders "${target_dir}")
      endif()
      list(REMOVE_DUPLICATES folders)
      set(headers)
      foreach(folder IN LISTS folders)
        if(folder STREQUAL PROJECT_SOURCE_DIR)
          file(GLOB folder_headers LIST_DIRECTORIES false CONFIGURE_DEPENDS "${folder}/*.h")
          list(APPEND headers ${folder_headers})
          continue()
        endif()
        file(GLOB_RECURSE folder_headers LIST_DIRECTORIES false CONFIGURE_DEPENDS "${folder}/*.h")
        foreach(header IN LISTS folder_headers)
          get_filename_component(header_dir "${header}" DIRECTORY)
          velta_header_only_path(own "${folder}" "${header_dir}")
          if(own)
            list(APPEND headers "${header}")
          endif()
        endforeach()
      endforeach()
    endif()
    set(root "${roots}/${target}")
    file(MAKE_DIRECTORY "${root}")
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${header}")
      get_filename_component(rel_dir "${rel}" DIRECTORY)
      file(MAKE_DIRECTORY "${root}/${rel_dir}")
      file(CREATE_LINK "${header}" "${root}/${rel}" SYMBOLIC)
    endforeach()
    set(properties INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(properties INTERFACE_INCLUDE_DIRECTORIES)
    elseif(NOT type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
      set(properties INCLUDE_DIRECTORIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(dirs ${target} ${property})
      if(NOT dirs)
        set(dirs)
      endif()
      list(REMOVE_ITEM dirs "${PROJECT_SOURCE_DIR}")
      list(PREPEND dirs "${root}")
      set_target_properties(${target} PROPERTIES ${property} "${dirs}")
    endforeach()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      foreach(lang C CXX)
        get_target_property(launcher ${target} ${lang}_COMPILER_LAUNCHER)
        if(NOT launcher)
          set(launcher)
        endif()
        set_property(TARGET ${target} PROPERTY ${lang}_COMPILER_LAUNCHER
          /bin/sh ${VELTA_CMAKE_DIR}/sealed_compile.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${launcher})
      endforeach()
    endif()
  endforeach()
endfunction()

# velta_precompile_qt_headers(): a library of ours with at least three source
# files precompiles the Qt headers that at least three and at least a quarter
# of them include (a file's own header counted with it): Qt's headers are the
# most expensive part of those files. Only headers of the frameworks are
# precompiled, so that a file that misses an include of ours still fails.
function(velta_precompile_qt_headers)
  if(NOT VELTA_QT_PCH)
    return()
  endif()
  velta_collect_targets(targets ${PROJECT_SOURCE_DIR})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      continue()
    endif()
    get_target_property(target_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(files 0)
    set(used)
    foreach(src IN LISTS sources)
      if(src MATCHES "[$]<" OR NOT src MATCHES "[.]cpp$")
        continue()
      endif()
      get_filename_component(src_path "${src}" ABSOLUTE BASE_DIR "${target_dir}")
      if(NOT EXISTS "${src_path}")
        continue()
      endif()
      math(EXPR files "${files} + 1")
      string(REGEX REPLACE "[.]cpp$" ".h" own_header "${src_path}")
      set(includes)
      foreach(file IN ITEMS "${src_path}" "${own_header}")
        if(EXISTS "${file}")
          file(STRINGS "${file}" lines REGEX "^#include <Q[A-Za-z]+>")
          foreach(line IN LISTS lines)
            string(REGEX REPLACE "^#include <(Q[A-Za-z]+)>.*" "\\1" header "${line}")
            list(APPEND includes ${header})
          endforeach()
        endif()
      endforeach()
      list(REMOVE_DUPLICATES includes)
      list(APPEND used ${includes})
    endforeach()
    if(files LESS 3 OR NOT used)
      continue()
    endif()
    set(chosen)
    set(distinct ${used})
    list(REMOVE_DUPLICATES distinct)
    foreach(header IN LISTS distinct)
      set(rest ${used})
      list(REMOVE_ITEM rest ${header})
      list(LENGTH used all)
      list(LENGTH rest others)
      math(EXPR count "${all} - ${others}")
      math(EXPR share "${count} * 4")
      if(count GREATER_EQUAL 3 AND share GREATER_EQUAL files)
        list(APPEND chosen "$<$<COMPILE_LANGUAGE:CXX>:<${header}>>")
      endif()
    endforeach()
    if(chosen)
      target_precompile_headers(${target} PRIVATE ${chosen})
    endif()
  endforeach()
endfunction()

# velta_precompile_std_headers(): the libraries of ours that precompile no
# framework headers and have at least three source files share one
# precompiled header of the standard library's most used headers: parsing
# them is a fifth to a third of such a file's compile time. Only the
# standard library's headers, so that a file that misses an include of ours
# still fails; every file of those libraries reads them first, wherever it
# stands. GCC only (the clang build of the fuzz targets compiles without it).
function(velta_precompile_std_headers)
  if(NOT VELTA_STD_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  velta_collect_targets(targets ${PROJECT_SOURCE_DIR})
  set(holder velta_std_pch)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$" OR target STREQUAL "velta_test_pch")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own OR reused)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(files 0)
    foreach(src IN LISTS sources)
      if(src MATCHES "[.]cpp$" AND NOT src MATCHES "[$]<")
        math(EXPR files "${files} + 1")
      endif()
    endforeach()
    if(files LESS 3)
      continue()
    endif()
    if(NOT TARGET ${holder})
      set(pch_source "${PROJECT_BINARY_DIR}/velta_std_pch.cpp")
      if(NOT EXISTS "${pch_source}")
        file(WRITE "${pch_source}" "// Carries the shared precompiled header of the libraries.\n")
      endif()
      add_library(${holder} OBJECT "${pch_source}")
      set(headers)
      foreach(header IN ITEMS algorithm array atomic chrono cmath cstdint cstdlib cstring filesystem fstream
                              functional map memory mutex optional set sstream stdexcept string string_view
                              unordered_map utility vector)
        list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:<${header}>>")
      endforeach()
      target_precompile_headers(${holder} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${holder})
  endforeach()
endfunction()
