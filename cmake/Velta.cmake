# Build helpers shared by every folder.

set(VELTA_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VELTA_STAGE_DIR ${PROJECT_BINARY_DIR}/stage)

# A module that is unloaded with dlclose must really go away, so that a
# replaced file takes effect on the next load.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
endif()

# velta_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                [ENVIRONMENT <VAR=value...>])
# A GoogleTest executable whose cases are registered one by one with CTest.
function(velta_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  set(props LABELS "${T_LABELS}")
  if(T_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${props})
endfunction()

# velta_add_runtime_library(<name> SOURCES <files...> EXPORTS <symbols...>
#                           [LIBS <targets...>] [NO_STAGE])
# A run-time module loaded with dlopen: <name>.so, hidden visibility, only the
# listed extern "C" symbols exported. A test checks the exported symbol list.
function(velta_add_runtime_library name)
  cmake_parse_arguments(L "NO_STAGE" "" "SOURCES;LIBS;EXPORTS" ${ARGN})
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
  string(REPLACE ";" "," exports "${L_EXPORTS}")
  add_test(NAME ${name}.exports
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${name}> -DEXPORTS=${exports}
            -P ${VELTA_CMAKE_DIR}/CheckExports.cmake)
  if(NOT L_NO_STAGE)
    set_property(GLOBAL APPEND PROPERTY VELTA_STAGE_LIBS ${name})
  endif()
endfunction()

# velta_stage_program(<target>): the program goes into the install folder of
# the staged installation.
function(velta_stage_program target)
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
