/*
 * Collects an RTF document in one string through chained calls. Init has to come first, as it
 * writes the header and drops earlier content, which also lets one object build several documents.
 * Anything added after Close would land behind the final brace.
 */
#include "rtf_helper.h"

namespace velta::print {

namespace {
// The outer group stays open here; Close supplies its brace.
constexpr const char* kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}"
    "{\\f1\\fswiss\\fprq2\\fcharset161 Arial;}}\\fs16\\f0 ";
}

std::string TRTFHelper::Escape(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c <= 127) {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\uc1\\u";
      out += std::to_string(static_cast<unsigned>(c));
      out += '?';
    }
  }
  return out;
}

TRTFHelper& TRTFHelper::Init() {
  fRTFString = kHeader;
  fEnd = false;
  return *this;
}

// Texts are escaped like the Greek letters: a "²" of "[mm²]" passed through
// unchanged would not survive as 7-bit RTF.
TRTFHelper& TRTFHelper::Add(const std::u16string& text) {
  fRTFString += Escape(text);
  return *this;
}

TRTFHelper& TRTFHelper::AddSpace(const std::u16string& text) {
  fRTFString += ' ';
  fRTFString += Escape(text);
  return *this;
}

// The braces confine the lowered position to this text; the blank after the control word ends it
// and is not printed.
TRTFHelper& TRTFHelper::Sub(const std::u16string& text) {
  fRTFString += "{\\sub\\dn2 " + Escape(text) + "}";
  return *this;
}

TRTFHelper& TRTFHelper::Super(const std::u16string& text) {
  fRTFString += "{\\super\\up5 " + Escape(text) + "}";
  return *this;
}

TRTFHelper& TRTFHelper::Greek(char16_t letter) {
  fRTFString += "{\\f0 " + Escape(std::u16string(1, letter)) + "}";
  return *this;
}

TRTFHelper& TRTFHelper::Alpha() { return Greek(u'α'); }
TRTFHelper& TRTFHelper::Beta() { return Greek(u'β'); }
TRTFHelper& TRTFHelper::Gamma() { return Greek(u'γ'); }
TRTFHelper& TRTFHelper::Pi() { return Greek(u'π'); }
TRTFHelper& TRTFHelper::Psi() { return Greek(u'ψ'); }
TRTFHelper& TRTFHelper::Tau() { return Greek(u'τ'); }

TRTFHelper& TRTFHelper::Close() {
  fRTFString += '}';
  fEnd = true;
  return *this;
}

// fEnd keeps a second call from adding another brace.
std::string TRTFHelper::Text() {
  if (!fEnd) Close();
  return fRTFString;
}

}  // namespace velta::print
