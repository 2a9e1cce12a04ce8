// The results of the update system's operations on downloaded and installed
// files: HRESULT values, as the trace and the messages of the protocol name
// them.
#pragma once

#include <cstdint>
#include <string_view>

namespace velta::update {

// Result codes of the file operations (HRESULT values).
inline constexpr uint32_t kS_OK = 0;
inline constexpr uint32_t kE_UNKNOWN = 0x80004005u;
inline constexpr uint32_t kE_INVALID_INDEX = 0x80000585u;
inline constexpr uint32_t kE_POINTER = 0x80004003u;
inline constexpr uint32_t kSTG_E_INVALIDPOINTER = 0x80030009u;
inline constexpr uint32_t kSTG_E_INVALIDPARAMETER = 0x80030057u;
inline constexpr uint32_t kSTG_E_FILENOTFOUND = 0x80030002u;
inline constexpr uint32_t kSTG_E_ACCESSDENIED = 0x80030005u;
inline constexpr uint32_t kSTG_E_INVALIDHEADER = 0x800300FBu;
inline constexpr uint32_t kSTG_E_SEEKERROR = 0x80030019u;
inline constexpr uint32_t kSTG_E_READFAULT = 0x8003001Eu;
inline constexpr uint32_t kSTG_E_INVALIDFUNCTION = 0x80030001u;
inline constexpr uint32_t kSTG_E_INCOMPLETE = 0x80030201u;
// The file system holding the target is full (or the user's quota spent).
inline constexpr uint32_t kSTG_E_MEDIUMFULL = 0x80030070u;
// Writing the unpacked file failed for another reason of the system.
inline constexpr uint32_t kSTG_E_WRITEFAULT = 0x8003001Du;
// The name the trace gives a result ("UNKNOWN" for others).
std::string_view HResultName(uint32_t hr);

}  // namespace velta::update
