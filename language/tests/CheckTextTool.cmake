# Runs the text-table tool on faulty text files and checks that each one stops
# the build with a message naming the file and the fault.
# -DTOOL=<velta_make_text_tables> -DTEXTS=<folder with en.txt> -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${TEXTS}/en.txt good)
# The last text number of the table and the one after it.
string(REGEX MATCH "\n([0-9]+) [^\n]*\n?$" last_line "${good}")
set(last ${CMAKE_MATCH_1})
math(EXPR next "${last} + 1")

function(expect_failure name content pattern)
  file(WRITE ${WORK}/${name}.txt "${content}")
  execute_process(
    COMMAND ${TOOL} ${WORK}/out.cpp ${TEXTS}/en.txt ${WORK}/${name}.txt ${TEXTS}/en.txt
            ${TEXTS}/en.txt
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${name}: the tool accepted a faulty file")
  endif()
  if(NOT err MATCHES "${name}\\.txt:[0-9]+: .*${pattern}")
    message(FATAL_ERROR "${name}: unexpected message: ${err}")
  endif()
  message(STATUS "${name}: ${err}")
endfunction()

string(REPLACE "\n20000400 Characteristic values for shear loads\n" "\n" missing "${good}")
expect_failure(missing "${missing}" "20000401 found where 20000400 belongs")
string(REGEX REPLACE "\n${last} [^\n]*\n" "\n" short "${good}")
expect_failure(short "${short}" "every number up to ${last} needs a text")
string(REPLACE "\n20000401 " "\n20000400 " repeated "${good}")
expect_failure(repeated "${repeated}" "20000400 found where 20000401 belongs")
expect_failure(extra "${good}${next} Extra\n" "no further text")
string(REPLACE "\n20000005 Cancel\n" "\n20000005 \n" empty "${good}")
expect_failure(empty "${empty}" "the text is empty")
string(REPLACE "\n20000005 Cancel\n" "\n20000005\tCancel\n" tab "${good}")
expect_failure(tab "${tab}" "eight-digit text number and one blank")
string(ASCII 255 bad_byte)
string(REPLACE "\n20000005 Cancel\n" "\n20000005 Canc${bad_byte}el\n" utf8 "${good}")
expect_failure(utf8 "${utf8}" "not valid UTF-8")

# Faulty lists of named text numbers.
function(expect_ids_failure name content pattern)
  file(WRITE ${WORK}/${name}.txt "${content}")
  execute_process(
    COMMAND ${TOOL} ${WORK}/out.cpp ${TEXTS}/en.txt ${TEXTS}/en.txt ${TEXTS}/en.txt ${TEXTS}/en.txt
            ${WORK}/${name}.txt ${WORK}/text_ids.h
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${name}: the tool accepted a faulty list of names")
  endif()
  if(NOT err MATCHES "${name}\\.txt:[0-9]+: .*${pattern}")
    message(FATAL_ERROR "${name}: unexpected message: ${err}")
  endif()
  message(STATUS "${name}: ${err}")
endfunction()
expect_ids_failure(ids_unknown "${next} kNone\n" "there is no text number ${next}")
expect_ids_failure(ids_twice "20000005 kCancel\n20000005 kAbbrechen\n" "named twice")
expect_ids_failure(ids_name "20000005 k-Cancel\n" "is not a name")
expect_ids_failure(ids_same_name "20000005 kCancel\n20000006 kCancel\n" "used twice")

# The committed names give a header with each name and its English text.
execute_process(
  COMMAND ${TOOL} ${WORK}/out.cpp ${TEXTS}/en.txt ${TEXTS}/en.txt ${TEXTS}/en.txt ${TEXTS}/en.txt
          ${TEXTS}/ids.txt ${WORK}/text_ids.h
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the tool refused the committed names: ${err}")
endif()
file(READ ${WORK}/text_ids.h header)
if(NOT header MATCHES "inline constexpr int32_t kGerissen = 20000353;  // cracked\n")
  message(FATAL_ERROR "the header lacks the name of text 20000353: ${header}")
endif()

# The untouched file passes.
execute_process(
  COMMAND ${TOOL} ${WORK}/out.cpp ${TEXTS}/en.txt ${TEXTS}/en.txt ${TEXTS}/en.txt ${TEXTS}/en.txt
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the tool refused the committed English texts: ${err}")
endif()
file(REMOVE_RECURSE ${WORK})
