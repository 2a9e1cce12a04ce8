// Builds the small rich-text documents of the report's table headings and
// symbol columns: Greek letters, subscripts, superscripts and units.
#pragma once

#include <string>

namespace velta::print {

class TRTFHelper {
 public:
  TRTFHelper& Init();
  TRTFHelper& Add(const std::u16string& text);
  TRTFHelper& AddSpace(const std::u16string& text);
  TRTFHelper& Sub(const std::u16string& text);
  TRTFHelper& Super(const std::u16string& text);
  TRTFHelper& Alpha();
  TRTFHelper& Beta();
  TRTFHelper& Gamma();
  TRTFHelper& Pi();
  TRTFHelper& Psi();
  TRTFHelper& Tau();
  TRTFHelper& Close();
  // Closes the document when that was not done yet and returns it.
  std::string Text();

  // Copies characters up to 127 and writes every other one as
  // "\uc1\u<code>?", so the result stays plain 7-bit RTF.
  static std::string Escape(const std::u16string& text);

 private:
  TRTFHelper& Greek(char16_t letter);
  std::string fRTFString;
  bool fEnd = false;
};

}  // namespace velta::print
