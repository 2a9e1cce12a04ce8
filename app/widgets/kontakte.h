// The user's address book: contacts (company, contact person, address, phone,
// fax, e-mail and the name shown in the list) and their file "Contacts.json",
// shared by the design program and the start centre.
//
// The file keeps its exact form: UTF-8 with byte-order mark, CR LF line ends,
// a fixed pretty layout, values between double quotes in which only a double
// quote and a backslash are escaped, so that the line breaks of an address
// stand as real line breaks inside the string (and a lone surrogate, which
// UTF-8 cannot hold, as "\uXXXX", so that every text read is kept exactly). A standard JSON reader rejects
// such strings; the lenient reader here takes them, understands the usual
// escapes and compares keys without regard to case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velta::app {

struct TKontakt {
  std::u16string Firma;
  std::u16string Ansprechpartner;
  std::u16string Adresse;  // up to four lines, separated by CR LF
  std::u16string Telefon;
  std::u16string Fax;
  std::u16string EMail;
  std::u16string AnzeigeName;

  void Reset() { *this = TKontakt{}; }
  // The display names to offer, in order and without repeats: the display
  // name, the company, the contact person, and with both of them "company
  // (person)" and "person (company)"; each trimmed, empty ones left out.
  std::vector<std::u16string> GetPossibleAnzeigeNamen() const;
  bool operator==(const TKontakt&) const = default;
};

// The seven keys in file order.
inline constexpr const char* kKontaktKeys[7] = {"FFirma", "FAnsprechpartner", "FAdresse",    "FTel",
                                                "FFax",   "FEMail",           "FAnzeigeName"};

// An address book holds tens or hundreds of contacts. A file with far more is
// damaged or made to harm: read whole, a 16 MB file of empty objects would
// take millions of contacts, half a minute and gigabytes. Reading stops
// after this many contacts, and the dialog says so.
inline constexpr int kMaxKontakte = 10000;
// The largest "Contacts.json" that is read at all.
inline constexpr uint64_t kMaxKontakteFileBytes = uint64_t{16} << 20;

enum class TKontaktLoad {
  Ok,        // the whole file (or none, or one that holds no array)
  Cut,       // more than kMaxKontakte contacts: the first ones were taken
  TooLarge,  // the file is larger than kMaxKontakteFileBytes and was not read
};

class TKontaktListe {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TKontakt& operator[](int i) { return *items_.at(static_cast<size_t>(i)); }
  const TKontakt& operator[](int i) const { return *items_.at(static_cast<size_t>(i)); }
  // Appends the contact (the list owns it) and returns it.
  TKontakt* Add(std::unique_ptr<TKontakt> k);
  TKontakt* Add(const TKontakt& k) { return Add(std::make_unique<TKontakt>(k)); }
  // Removes and frees the contact; false when it is not in the list.
  bool Remove(const TKontakt* k);
  int IndexOf(const TKontakt* k) const;
  void Clear() { items_.clear(); }

  // Empties the list; then the contacts of the text when it is a JSON array.
  // Never throws: text that does not parse leaves the list empty. Past
  // kMaxKontakte contacts the rest of the text is not read (Cut).
  TKontaktLoad LoadFromText(std::string_view bytes);
  // Empties the list; then the file's contacts when it exists and holds an
  // array. A file that cannot be read gives an empty list; one larger than
  // kMaxKontakteFileBytes is not read (TooLarge).
  TKontaktLoad LoadFromFile(const std::filesystem::path& file);
  // The file's bytes in the exact form described above.
  std::string SaveToText() const;
  // Creates the folder when needed and replaces the file atomically; throws
  // on a write failure, leaving the old file as it was.
  void SaveToFile(const std::filesystem::path& file) const;

 private:
  std::vector<std::unique_ptr<TKontakt>> items_;
};

// "Contacts.json" in the user's "Velta Shared" folder.
std::filesystem::path ContactsFile();

// Line breaks of a text control ("\n") and as stored (CR LF).
std::u16string ToStoredLines(std::u16string_view text);
std::u16string FromStoredLines(std::u16string_view text);

}  // namespace velta::app
