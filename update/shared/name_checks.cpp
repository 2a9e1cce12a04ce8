#include "update/shared/name_checks.h"

#include <string>

namespace velta::update {

namespace fs = std::filesystem;

bool IsValidProgramCode(std::u16string_view code) {
  if (code.empty()) return false;
  auto word = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
  };
  if (!word(code[0])) return false;
  bool only_dots = true;
  for (char16_t c : code) {
    if (!word(c) && c != u'.' && c != u'-') return false;
    if (c != u'.') only_dots = false;
  }
  return !only_dots;
}

bool IsValidProgramList(std::u16string_view list) {
  size_t start = 0;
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
    if (c == u'/' || c == u'\\' || c == 0) return false;
  }
  return true;
}

bool IsValidLicenseName(std::u16string_view name) {
  if (name.empty() || name.front() == u'/') return false;
  size_t start = 0;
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

std::u16string_view BaseFileName(std::u16string_view name) {
  const size_t p = name.find_last_of(u"/\\");
  return p == std::u16string_view::npos ? name : name.substr(p + 1);
}

bool IsInsideFolder(const fs::path& root, const fs::path& path) {
  auto norm = [](const fs::path& in, fs::path& out) {
    std::error_code ec;
    out = fs::weakly_canonical(in, ec).lexically_normal();
    if (ec) return false;
    while (!out.empty() && out.filename().empty() && out != out.root_path()) out = out.parent_path();
    return !out.empty();
  };
  fs::path r, p;
  if (!norm(root, r) || !norm(path, p)) return false;
  auto pi = p.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
    if (pi == p.end() || *ri != *pi) return false;
  }
  return true;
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

bool IsAllowedUrlScheme(std::u16string_view url) {
  const std::u16string s = UrlScheme(url);
  return s == u"http" || s == u"https";
}

}  // namespace velta::update
