# Writes the two template files into a source file as byte arrays, so that
# the library needs no template files at run time.
#   cmake -DOUT=<file.cpp> -DMASTER=<master.json> -DCOMMON=<common.json> -P embed_templates.cmake
function(embed var file out_var)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" n)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out_var} "const unsigned char ${var}[] = {${bytes}0x00};\n" PARENT_SCOPE)
endfunction()
embed(kMasterJson ${MASTER} master)
embed(kCommonJson ${COMMON} common)
file(WRITE ${OUT}.tmp "// Generated from the template files; do not edit.
#include <string_view>

#include \"Ausdruckbibliothek/library/print_library.h\"

namespace velta::print {
namespace {
${master}${common}}  // namespace
std::string_view MasterTemplateJson() { return {reinterpret_cast<const char*>(kMasterJson), sizeof kMasterJson - 1}; }
std::string_view CommonTemplateJson() { return {reinterpret_cast<const char*>(kCommonJson), sizeof kCommonJson - 1}; }
}  // namespace velta::print
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
