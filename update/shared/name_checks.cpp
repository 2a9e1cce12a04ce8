/*
 * Checks names, paths and addresses given as text, and takes addresses apart. The name checks work
 * on characters alone, while the two folder checks ask the file system to resolve links before
 * they compare. The address functions share AuthorityOf, so they agree on where a logon and a host
 * can stand. Nothing is kept between calls, and bad input gives false or an empty result.
 */
#include "update/shared/name_checks.h"

#include <string>

namespace velta::update {

namespace fs = std::filesystem;

bool IsValidProgramCode(std::u16string_view code) {
  if (code.empty()) return false;
  auto word = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
  };
  // The first character must be a letter, a digit or "_", so "-x" and ".." fail here while "a.b-1"
  // goes on.
  if (!word(code[0])) return false;
  bool only_dots = true;
  for (char16_t c : code) {
    if (!word(c) && c != u'.' && c != u'-') return false;
    if (c != u'.') only_dots = false;
  }
  return !only_dots;
}

// Empty fields are allowed, so an empty list and "A,,B" both pass.
bool IsValidProgramList(std::u16string_view list) {
  size_t start = 0;
  // The last field ends at list.size(), which puts start one past it and ends the loop: "A,B"
  // gives fields at 0 and 2, then start is 4.
  while (start <= list.size()) {
    size_t comma = list.find(u',', start);
    if (comma == std::u16string_view::npos) comma = list.size();
    const std::u16string_view field = list.substr(start, comma - start);
    if (!field.empty() && !IsValidProgramCode(field)) return false;
    start = comma + 1;
  }
  return true;
}

bool IsSinglePathComponent(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    // Both separators are refused on every platform, and so is a zero character, which would cut
    // the name short in a C string.
    if (c == u'/' || c == u'\\' || c == 0) return false;
  }
  return true;
}

bool IsValidLicenseName(std::u16string_view name) {
  if (name.empty() || name.front() == u'/') return false;
  size_t start = 0;
  // With "<=" a trailing slash still yields a last, empty part, so "a/" is refused, as is "a//b".
  while (start <= name.size()) {
    size_t slash = name.find(u'/', start);
    if (slash == std::u16string_view::npos) slash = name.size();
    const std::u16string_view part = name.substr(start, slash - start);
    if (!IsSinglePathComponent(part)) return false;
    for (char16_t c : part) {
      if (c == u':') return false;
    }
    start = slash + 1;
  }
  return true;
}

namespace {

// Where the host of an address starts (after an optional scheme) and where
// its authority ends.
void AuthorityOf(std::u16string_view a, size_t& start, size_t& end) {
  const size_t scheme = a.find(u"://");
  start = 0;
  if (scheme != std::u16string_view::npos && a.substr(0, scheme).find(u'/') == std::u16string_view::npos) {
    start = scheme + 3;
  }
  end = a.find(u'/', start);
  if (end == std::u16string_view::npos) end = a.size();
}

}  // namespace

// A scheme is optional, but when present it must be http or https in either case. "h:80" passes;
// "://h" fails on its empty scheme.
bool IsValidServerAddress(std::u16string_view a) {
  if (a.empty() || a.size() > 2048) return false;
  for (char16_t c : a) {
    if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return false;
    if (std::u16string_view(u"\"<>^`{|}").find(c) != std::u16string_view::npos) return false;
  }
  size_t start, end;
  AuthorityOf(a, start, end);
  if (start > 0) {
    std::u16string scheme(a.substr(0, start - 3));
    for (char16_t& c : scheme) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    if (scheme != u"http" && scheme != u"https") return false;
  }
  if (a.find(u"://", start) != std::u16string_view::npos) return false;
  const std::u16string_view authority = a.substr(start, end - start);
  // The last "@" separates the logon, so a password may contain one: in "u:p@q@h" the host is "h".
  const size_t at = authority.rfind(u'@');
  const std::u16string_view host = at == std::u16string_view::npos ? authority : authority.substr(at + 1);
  return !host.empty() && host.front() != u':';
}

std::u16string AddressLogon(std::u16string_view a) {
  size_t start, end;
  AuthorityOf(a, start, end);
  const size_t at = a.substr(start, end - start).rfind(u'@');
  if (at == std::u16string_view::npos) return {};
  return std::u16string(a.substr(start, at));
}

std::u16string AddressWithoutLogon(std::u16string_view a) {
  size_t start, end;
  AuthorityOf(a, start, end);
  const size_t at = a.substr(start, end - start).rfind(u'@');
  if (at == std::u16string_view::npos) return std::u16string(a);
  return std::u16string(a.substr(0, start)) + std::u16string(a.substr(start + at + 1));
}

// An existing logon is not replaced: "u@h" with "v" becomes "v@u@h". Pass the address through
// AddressWithoutLogon first when it may have one.
std::u16string AddressWithLogon(std::u16string_view a, std::u16string_view logon) {
  if (logon.empty()) return std::u16string(a);
  size_t start, end;
  AuthorityOf(a, start, end);
  return std::u16string(a.substr(0, start)) + std::u16string(logon) + u"@" + std::u16string(a.substr(start));
}

// The result points into the caller's text and must not outlive it. A name that ends in a
// separator gives an empty result.
std::u16string_view BaseFileName(std::u16string_view name) {
  const size_t p = name.find_last_of(u"/\\");
  return p == std::u16string_view::npos ? name : name.substr(p + 1);
}

bool IsInsideFolder(const fs::path& root, const fs::path& path) {
  auto norm = [](const fs::path& in, fs::path& out) {
    std::error_code ec;
    // Links are resolved as far as the path exists, and the missing rest is kept by name, so a
    // file yet to be made can be checked.
    out = fs::weakly_canonical(in, ec).lexically_normal();
    if (ec) return false;
    while (!out.empty() && out.filename().empty() && out != out.root_path()) out = out.parent_path();
    return !out.empty();
  };
  fs::path r, p;
  if (!norm(root, r) || !norm(path, p)) return false;
  auto pi = p.begin();
  // Every part of the root must match in turn, so "/ab" is not inside "/a". The root counts as
  // inside itself, unlike in IsPlainPathBelow.
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
    if (pi == p.end() || *ri != *pi) return false;
  }
  return true;
}

bool IsPlainPathBelow(const fs::path& root, const fs::path& path) {
  if (root.empty() || !path.is_absolute() || !path.has_filename()) return false;
  // The text is checked before it is resolved: "/a/x/../b" is refused although it would end up
  // below "/a".
  for (const fs::path& part : path.relative_path()) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  std::error_code e1, e2;
  fs::path r = fs::weakly_canonical(root, e1).lexically_normal();
  const fs::path p = fs::weakly_canonical(path, e2).lexically_normal();
  if (e1 || e2) return false;
  while (!r.empty() && !r.has_filename() && r != r.root_path()) r = r.parent_path();
  const fs::path rel = p.lexically_relative(r);
  // "." means that path and root are the same folder, which is refused; "/a/b" under "/a" gives
  // "b" and passes.
  return !rel.empty() && rel != "." && *rel.begin() != "..";
}

std::u16string UrlScheme(std::u16string_view url) {
  const size_t p = url.find(u"://");
  if (p == std::u16string_view::npos || p == 0) return {};
  if (url.substr(0, p).find(u'/') != std::u16string_view::npos) return {};
  std::u16string s(url.substr(0, p));
  for (char16_t& c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return s;
}

// An address without a scheme is refused here, although IsValidServerAddress accepts one.
bool IsAllowedUrlScheme(std::u16string_view url) {
  const std::u16string s = UrlScheme(url);
  return s == u"http" || s == u"https";
}

}  // namespace velta::update
