# Builds one batching probe as a project of its own and checks what it
# computes: cmake -DSOURCE=<source tree> -DPROBE=<probe folder>
# -DWORK=<folder> -DCXX=<compiler> [-DLAUNCHER=<ccache>] [-DEXPECT=<value>]
# [-DEDIT=<file>] [-DSHARED=ON] [-DTESTS=ON] [-DUNBATCHED=ON] -P RunProbe.cmake
# EXPECT: what the program prints (the value of value.cpp compiled on its
# own). EDIT: a file of the probe copied over first.cpp after the first
# build; the build folder is then built again without a new configuration
# and must print the same. SHARED: after the first build, first.cpp and
# value.cpp share a batch (the files that cannot disturb each other are
# still compiled as one). UNBATCHED: configured with
# -DVELTA_BATCH_SOURCES=OFF, every source of the probe, test files included,
# has its own entry in compile_commands.json. TESTS: the probe's test executable must pass.
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SOURCE}/tests/structure/batching/common/" DESTINATION "${WORK}/src")
file(COPY "${PROBE}/" DESTINATION "${WORK}/src")
set(args -S "${WORK}/src" -B "${WORK}/build" -G Ninja "-DVELTA_SOURCE=${SOURCE}" "-DCMAKE_CXX_COMPILER=${CXX}")
if(UNBATCHED)
  list(APPEND args -DVELTA_BATCH_SOURCES=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
endif()
if(LAUNCHER)
  list(APPEND args "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the probe failed:\n${out}")
endif()

function(build_and_check when)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}/build" -j 2
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the probe ${when} failed:\n${out}")
  endif()
  if(DEFINED EXPECT)
    execute_process(COMMAND "${WORK}/build/probe_value" RESULT_VARIABLE rc OUTPUT_VARIABLE value)
    string(STRIP "${value}" value)
    if(NOT rc EQUAL 0 OR NOT value STREQUAL EXPECT)
      message(FATAL_ERROR "${when}: value.cpp computes ${value}, on its own it computes ${EXPECT}")
    endif()
  endif()
  if(TESTS)
    execute_process(COMMAND "${WORK}/build/probe_tests" --gtest_brief=1
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${when}: the probe's tests fail:\n${out}")
    endif()
  endif()
endfunction()

build_and_check("after the first build")
if(SHARED)
  file(READ "${WORK}/build/probe_lib_batches/batch_0.cpp" batch)
  if(NOT batch MATCHES "first[.]cpp" OR NOT batch MATCHES "value[.]cpp")
    message(FATAL_ERROR "first.cpp and value.cpp do not share a batch:\n${batch}")
  endif()
endif()
if(UNBATCHED)
  file(READ "${WORK}/build/compile_commands.json" commands)
  file(GLOB sources RELATIVE "${WORK}/src" "${WORK}/src/*.cpp")
  foreach(source IN LISTS sources)
    if(NOT commands MATCHES "\"file\": \"[^\"]*/src/${source}\"")
      message(FATAL_ERROR "compile_commands.json has no entry for ${source}")
    endif()
  endforeach()
endif()
if(EDIT)
  file(COPY_FILE "${PROBE}/${EDIT}" "${WORK}/src/first.cpp")
  build_and_check("after ${EDIT} became first.cpp in the same build folder")
endif()
message(STATUS "probe passed")
