# Checks that a run-time module does not depend, directly or through another
# library, on any library matching the forbidden patterns (ldd lists the
# whole closure).
# -DLIB=<file> -DFORBID=<comma separated regular expressions>
execute_process(COMMAND ldd ${LIB} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${LIB}: ${err}")
endif()
string(REPLACE "," ";" forbidden "${FORBID}")
string(REPLACE "\n" ";" lines "${out}")
set(bad "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  string(REGEX REPLACE " .*" "" name "${line}")
  foreach(pattern IN LISTS forbidden)
    if(name MATCHES "${pattern}")
      list(APPEND bad "${name}")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "${LIB} depends on [${bad}], which it must not")
endif()
message(STATUS "${LIB} depends on none of [${forbidden}]")
