// Checks of names that come from outside (the update client's job, update
// scripts, container headers) before they become parts of paths or URLs.
#pragma once

#include <filesystem>
#include <string_view>

namespace velta::update {

// A program code: ^[A-Za-z0-9_][A-Za-z0-9_.-]*$ and not dots only.
bool IsValidProgramCode(std::u16string_view code);

// A comma-separated list of program codes; empty fields (a trailing comma)
// are allowed.
bool IsValidProgramList(std::u16string_view list);

// A licence file name: relative (sub-folders allowed, "/" separated), not
// empty, no empty, "." or ".." component, no backslash, colon or NUL.
bool IsValidLicenseName(std::u16string_view name);

// An update server address as the job holds it: host, optional port and
// path, optionally led by "http://" or "https://" and optionally with user
// information ("user:password@"). Not empty, at most 2048 characters, no
// blank, control character, quote or other character that has no place in a
// URL (a backslash is taken: the address goes on the wire with "/" for it).
bool IsValidServerAddress(std::u16string_view address);

// The user information of an address ("user:password" of
// "https://user:password@host/path"), empty when it has none; and the
// address without it.
std::u16string AddressLogon(std::u16string_view address);
std::u16string AddressWithoutLogon(std::u16string_view address);
// The address with the user information put in front of its host (the
// address itself when logon is empty).
std::u16string AddressWithLogon(std::u16string_view address, std::u16string_view logon);

// A single path component: not empty, not "." or "..", no "/", "\", NUL.
bool IsSinglePathComponent(std::u16string_view name);

// The base name of a stored file name: the part after the last "/" or "\".
std::u16string_view BaseFileName(std::u16string_view name);

// Whether `path` lies inside `root` (or is root itself): both taken in their
// canonical forms as far as they exist, so that ".." and symbolic links of
// existing folders are resolved before the comparison.
bool IsInsideFolder(const std::filesystem::path& root, const std::filesystem::path& path);

// Whether `path` is absolute and plain (no empty, "." or ".." component, a
// file name at its end) and lies strictly below `root`, also with the
// symbolic links of existing folders on the way resolved.
bool IsPlainPathBelow(const std::filesystem::path& root, const std::filesystem::path& path);

// The scheme of a URL ("http" for "http://..."), lower case; empty when the
// text has none (no "://" after a first character, or a "/" before it).
std::u16string UrlScheme(std::u16string_view url);
// Whether the scheme is http or https.
bool IsAllowedUrlScheme(std::u16string_view url);

}  // namespace velta::update
