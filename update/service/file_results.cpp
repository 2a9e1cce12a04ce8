/*
 * Maps result codes to fixed names for text output; the views point to string literals, so they
 * stay valid for the whole run and need no copy.
 */
#include "update/service/file_results.h"

namespace velta::update {

std::string_view HResultName(uint32_t hr) {
  switch (hr) {
    case kE_INVALID_INDEX: return "E_INVALID_INDEX";
    case kE_POINTER: return "E_POINTER";
    case kSTG_E_INVALIDPOINTER: return "STG_E_INVALIDPOINTER";
    case kSTG_E_INVALIDPARAMETER: return "STG_E_INVALIDPARAMETER";
    case kSTG_E_FILENOTFOUND: return "STG_E_FILENOTFOUND";
    case kSTG_E_ACCESSDENIED: return "STG_E_ACCESSDENIED";
    case kSTG_E_INVALIDHEADER: return "STG_E_INVALIDHEADER";
    case kSTG_E_SEEKERROR: return "STG_E_SEEKERROR";
    case kSTG_E_READFAULT: return "STG_E_READFAULT";
    case kSTG_E_INVALIDFUNCTION: return "STG_E_INVALIDFUNCTION";
    case kSTG_E_INCOMPLETE: return "STG_E_INCOMPLETE";
    case kSTG_E_MEDIUMFULL: return "STG_E_MEDIUMFULL";
    case kSTG_E_WRITEFAULT: return "STG_E_WRITEFAULT";
    // Also the answer for kS_OK and kE_UNKNOWN, which have constants but no case of their own.
    default: return "UNKNOWN";
  }
}

}  // namespace velta::update
