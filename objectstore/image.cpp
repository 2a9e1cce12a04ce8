// Saving and loading a list as the store's image: header, list frame, packer
// and password envelope, and the file, memory-stream and byte-array entry
// points.
#include <cstring>
#include <filesystem>
#include <optional>

#include "objectstore/packer.h"
#include "objectstore/password_layer.h"
#include "objectstore/universal_list.h"
#include "platform/files.h"

namespace velta::store {

namespace {

const char* const kBusy = "Diese Aktion ist zur Zeit nicht möglich, da die Liste beschäftigt ist!";
const char* const kEnvelope = "Beim Entschlüsseln bzw. Entpacken des Streams ist ein Fehler aufgetreten.";

// Sets the list status for the length of an operation and back to ready.
class StatusScope {
 public:
  // The scope ends in the destructor, so an early return or an exception also leaves the list
  // ready. It goes to lsReady and not to the earlier value, so a caller must refuse a busy list
  // before opening a scope on it.
  StatusScope(TUniListStatus& s, TUniListStatus v) : s_(s) { s_ = v; }
  ~StatusScope() { s_ = lsReady; }

 private:
  TUniListStatus& s_;
};

// Each UTF-16 unit is weighted with its position, so the order of letters counts: "ab" gives 1*97
// + 2*98 = 293 and "ba" gives 1*98 + 2*97 = 292. The sum wraps at 32 bits. An empty password gives
// 0, which PlainImageScan::Image relies on.
uint32_t PasswordCheckValue(const std::u16string& pw) {
  uint32_t sum = 0;
  for (size_t i = 0; i < pw.size(); ++i) sum += static_cast<uint32_t>(i + 1) * pw[i];
  return sum;
}

std::u16string FileNameText(const std::string& f) { return U16(f); }

// The two store exceptions are asked for their UTF-16 message; any other exception has just
// what(), which U16 converts.
std::u16string TextOf(const std::exception& e) {
  if (auto* u = dynamic_cast<const EUniListError*>(&e)) return u->Message();
  if (auto* p = dynamic_cast<const ELzrw1Exception*>(&e)) return p->Message();
  return U16(e.what());
}

}  // namespace

// Version 0 stands for the current version. The save functions call this before BuildImage does so
// again, so that a refused number is reported with its own text and not inside a general save
// failure.
int16_t CheckSaveVersion(int16_t version) {
  if (version == 0) return kUniListVersion;
  if (version >= 15 && version <= kUniListVersion) return version;
  throw EUniListWriteError(
      U16Format(U16("Die angegebene Version %d, unter der die Liste gespeichert werden soll, wird nicht unterstützt."),
                {U16Int(version)}));
}

// Builds the stored image: plain, packed, and with a password encrypted after
// packing. Refusals raise EUniListWriteError; envelope failures raise
// EUniListWriteError with the envelope text.
std::vector<uint8_t> TUniversalList::BuildImage(bool use_packer, const std::u16string& passwort,
                                                int16_t save_to_version) {
  // This test must come before the scope below: a scope opened during a running save would set
  // that save's status back to ready when it ends.
  if (status_ == lsSaving) throw EUniListWriteError(U16(kBusy));
  const int16_t version = CheckSaveVersion(save_to_version);
  StatusScope scope(status_, lsSaving);
  // The header written below takes 1 + 4 + 1 + 4 + 2 = 12 bytes, which the extra 16 cover.
  // LoadImage reads these fields in the same order, so both must change together.
  platform::ByteWriter w(static_cast<size_t>(GetSaveSize()) + 16);
  w.U8(1);
  w.U32(kUniListMagic);
  w.U8(passwort.empty() ? 0 : 1);  // password flag
  w.U32(PasswordCheckValue(passwort));
  w.I16(version);
  // The body is written in the layout of the version just put in the header, because the loader
  // picks its layout by that number.
  WriteToStream(w, version);
  // Nothing follows the list end tag: no filler bytes.
  if (!use_packer && passwort.empty()) return std::move(w.Buffer());
  // Failures of the packer and the password layer get the envelope text. Errors raised while
  // writing the list above lie outside this block and keep their own text.
  try {
    std::vector<uint8_t> image = std::move(w.Buffer());
    if (use_packer) {
      Tlzrw1 packer;
      packer.CompressMode = UniSettings().UniCompressMode;
      image = packer.Compress(image);
    }
    // LoadImage undoes the two layers in reverse order, password first and packing second, so this
    // step has to stay the outer one.
    if (!passwort.empty()) image = AddPasswordLayer(image, passwort);
    return image;
  } catch (const std::exception& e) {
    throw EUniListWriteError(U16(kEnvelope) + u"\r\n" + TextOf(e));
  }
}

// Refusals are tested one by one before anything changes: busy list, empty name, version,
// read-only file. Each report is followed by its own return, so the call also ends when
// ReportUniError comes back instead of throwing.
bool TUniversalList::SaveTo_File(const std::string& file_name, bool use_packer, const std::u16string& passwort,
                                 bool save_file_name, int16_t save_to_version) {
  if (status_ == lsSaving) {
    ReportUniError<EUniListWriteError>(U16(kBusy));
    return false;
  }
  if (file_name.empty()) {
    ReportUniError<EUniListWriteError>(U16("Ein Dateiname muß mindestens aus einem Buchstaben bestehen!"));
    return false;
  }
  try {
    CheckSaveVersion(save_to_version);
  } catch (const EUniListWriteError& e) {
    ReportUniError<EUniListWriteError>(e.Message());
    return false;
  }
  if (FileIsReadOnly(file_name)) {
    ReportUniError<EUniListWriteError>(
        U16Format(U16("Die Datei >%s< ist schreibgeschützt vorhanden und kann nicht überschrieben werden."),
                  {FileNameText(file_name)}));
    return false;
  }
  // The name is taken over before the write, so it stays set even when the save below fails.
  if (save_file_name) file_name_ = file_name;
  try {
    // The image is complete in memory before the file is touched, so a failure while building it
    // leaves an existing file as it was. The hook runs between the two, when BuildImage has
    // already set the status back to ready.
    std::vector<uint8_t> image = BuildImage(use_packer, passwort, save_to_version);
    if (BeforeDirectSaveToFile) BeforeDirectSaveToFile(this);
    platform::WriteFileAtomic(file_name, image);
    return true;
  } catch (const std::exception& e) {
    ReportUniError<EUniListWriteError>(
        U16Format(U16("Die Daten der Universalliste wurden nicht ordnungsgemäß in die Datei %s gespeichert."),
                  {FileNameText(file_name)}) +
        u"\r\n" + TextOf(e));
    return false;
  }
}

// A list inside an object passes the call to the list that holds the object, and so on upwards, so
// the outermost list is saved under its own file name. Without a name, or on an exception, the
// result is just false.
bool TUniversalList::SaveTo_DefaultFile(bool use_packer, const std::u16string& passwort) {
  if (parent_object_ && parent_object_->ParentList()) {
    return parent_object_->ParentList()->SaveTo_DefaultFile(use_packer, passwort);
  }
  if (file_name_.empty()) return false;
  try {
    return SaveTo_File(file_name_, use_packer, passwort, false, 0);
  } catch (const std::exception&) {
    return false;
  }
}

// A refusal for a busy list or a bad version leaves the caller's stream untouched, while a failure
// during the build empties it.
bool TUniversalList::SaveTo_ExternMemoryStream(std::vector<uint8_t>& stream, bool use_packer,
                                               const std::u16string& passwort, int16_t save_to_version) {
  if (status_ == lsSaving) {
    ReportUniError<EUniListWriteError>(U16(kBusy));
    return false;
  }
  try {
    CheckSaveVersion(save_to_version);
  } catch (const EUniListWriteError& e) {
    ReportUniError<EUniListWriteError>(e.Message());
    return false;
  }
  try {
    stream = BuildImage(use_packer, passwort, save_to_version);
    return true;
  } catch (const std::exception& e) {
    stream.clear();
    ReportUniError<EUniListWriteError>(
        U16("Die Daten der Universalliste wurden nicht ordnungsgemäß in den externen MemoryStream gespeichert.") +
        u"\r\n" + TextOf(e));
    return false;
  }
}

std::vector<uint8_t> TUniversalList::SaveTo_OleVariant(bool use_packer, const std::u16string& passwort,
                                                       int16_t save_to_version) {
  // A refused save hands back these 101 zero bytes and not an empty vector, so emptiness does not
  // tell a caller that the save was refused. Errors from BuildImage itself pass through as
  // exceptions.
  std::vector<uint8_t> result(101, 0);
  if (status_ == lsSaving) {
    ReportUniError<EUniListWriteError>(U16(kBusy));
    return result;
  }
  try {
    CheckSaveVersion(save_to_version);
  } catch (const EUniListWriteError& e) {
    ReportUniError<EUniListWriteError>(e.Message());
    return result;
  }
  return BuildImage(use_packer, passwort, save_to_version);
}

bool TUniversalList::SaveTo_OleVariantEx(std::vector<uint8_t>& ole_var_list, bool use_packer,
                                         const std::u16string& passwort, int16_t save_to_version) {
  if (status_ == lsSaving) {
    ReportUniError<EUniListWriteError>(U16(kBusy));
    return false;
  }
  try {
    CheckSaveVersion(save_to_version);
  } catch (const EUniListWriteError& e) {
    ReportUniError<EUniListWriteError>(e.Message());
    return false;
  }
  // The caller's vector is assigned after BuildImage has succeeded; if it throws, the exception
  // goes to the caller and the old bytes remain.
  ole_var_list = BuildImage(use_packer, passwort, save_to_version);
  return true;
}

// ---- loading ------------------------------------------------------------------------------------

int TUniversalList::LoadImage(std::span<const uint8_t> stored, const std::u16string& passwort, int16_t* stream_version,
                              size_t max_unpacked) {
  StatusScope scope(status_, lsLoading);
  // Returns the code after the report, so a caller gets the precise reason where ReportUniError
  // does not throw.
  auto refuse_header = [&](int code, const char* text) {
    ReportUniError<EUniListReadError>(U16(text));
    return code;
  };
  // With a password given, a failed check cannot tell a wrong password from
  // a damaged image (the format has no checksum): the message says both.
  const char* const bad_password = passwort.empty()
                                       ? "Das angegebene Passwort ist falsch!"
                                       : "Die Datei ist beschädigt oder das angegebene Passwort ist falsch!";
  // Password layer. An image that already begins like an image or a container
  // carries none; the header check then answers for the password.
  std::vector<uint8_t> opened;
  // From here source, and later image, are views of the stored bytes, of opened or of unpacked.
  // Both buffers are declared at function level because the reader below still uses them.
  std::span<const uint8_t> source = stored;
  if (!StartsAsImageOrContainer(stored)) {
    if (passwort.empty()) {
      // Without a password, bytes in the form of an envelope are answered as a password problem.
      // Anything else goes on to the header check, which reports that it is no list.
      if (HasPasswordEnvelopeForm(stored)) return refuse_header(kLoadBadPassword, bad_password);
    } else {
      std::optional<std::vector<uint8_t>> image;
      try {
        // An empty result means that the password does not open the layer and gives
        // kLoadBadPassword; an exception means that the layer itself could not be processed and
        // becomes a read error.
        image = RemovePasswordLayer(stored, passwort);
      } catch (const std::exception& e) {
        throw EUniListReadError(U16(kEnvelope) + u"\r\n" + TextOf(e));
      }
      if (!image) return refuse_header(kLoadBadPassword, bad_password);
      opened = std::move(*image);
      source = opened;
    }
  }
  std::vector<uint8_t> unpacked;
  std::span<const uint8_t> image = source;
  if (IsPackedContainer(source)) {
    try {
      Tlzrw1 packer;
      // Bounds what unpacking may produce, since a small container can declare a far larger size.
      packer.MaxUnpackedSize = max_unpacked;
      unpacked = packer.Decompress(source);
    } catch (const std::exception& e) {
      throw EUniListReadError(U16(kEnvelope) + u"\r\n" + TextOf(e));
    }
    image = unpacked;
  }
  platform::ByteReader r(image);
  // Header.
  if (r.Remaining() < 12) return refuse_header(kLoadNoMagic, "Diese Datei ist keine gültige UniversalListe !");
  // The first byte is stepped over without a test; the magic number decides.
  r.U8();
  if (r.U32() != kUniListMagic) return refuse_header(kLoadNoMagic, "Diese Datei ist keine gültige UniversalListe !");
  const bool pw_flag = r.U8() != 0;
  const uint32_t pw_check = r.U32();
  // The flag must agree with whether a password was given, and the check value must match. An
  // image saved without a password has flag 0, so loading it with "Fuzz" is refused; "Fuzz" itself
  // has the check value 70 + 234 + 366 + 488 = 1158.
  if (pw_flag == passwort.empty() || pw_check != PasswordCheckValue(passwort)) {
    return refuse_header(kLoadBadPassword, bad_password);
  }
  // Body.
  const int16_t version = r.I16();
  // Set before the version tests, so the caller also learns the number of a file that is refused
  // as too old or too new. A header refused earlier leaves the variable untouched.
  if (stream_version) *stream_version = version;
  if (version < 2) {
    const std::u16string msg =
        U16Format(U16("Die zu öffnende UniList-Datei (Version: %d) hat ein älteres Format als benötigt wird "
                      "(Version: %d)."),
                  {U16Int(version), U16Int(kUniListVersion)}) +
        u"\r\n" + U16("Die Datei wird nicht eingelesen.");
    ReportUniError<EUniListReadError>(msg);
    return kLoadVersionTooOld;
  }
  if (version > kUniListVersion) {
    const std::u16string msg =
        U16Format(U16("Die zu öffnende UniList-Datei (Version: %d) hat ein nicht bekanntes Format (MaxVersion: %d)."),
                  {U16Int(version), U16Int(kUniListVersion)}) +
        u"\r\n" + U16("Die Datei wird nicht eingelesen.");
    ReportUniError<EUniListVersionError>(msg);
    return kLoadVersionTooNew;
  }
  // AtEnd is asked first, so an image that stops right after its header gets kLoadNoListTag
  // without a read past its end.
  if (r.AtEnd() || r.U8() != kTagListStart) {
    ReportUniError<EUniListReadError>(U16("Die zu öffnende Datei ist keine gültige Uniliste!"));
    return kLoadNoListTag;
  }
  // The list is read into a fresh list; this list changes only when all of it was read.
  TUniversalList fresh(parent_object_);
  try {
    fresh.ReadFromStream(r, version);
  } catch (const std::exception& e) {
    if (UniSettings().UniErrorsAsMessages) {
      ShowUniMessage(TextOf(e) + u"\r\n" + U16("Die Daten wurden nicht ordnungsgemäß geladen."), kDlgError, kBtnOk);
      return kLoadDamaged;
    }
    // A store error is thrown on with its own type; any other exception becomes an
    // EUniListReadError with the same text.
    if (dynamic_cast<const EUniListError*>(&e)) throw;
    throw EUniListReadError(TextOf(e));
  }
  Clear();
  SwapContent(fresh);
  return kLoadOk;
}

namespace {

// Walks an image the way the list, object and short-property readers read
// it, without making anything; false at the first byte it would not read in
// the same way without an error.
class PlainImageScan {
 public:
  // Holds a view of the bytes, which must outlive the scan.
  explicit PlainImageScan(std::span<const uint8_t> data) : data_(data) {}

  // False means that this scan does not vouch for the image, not that it is damaged: an image of
  // version 16 is turned away here if the current version is newer, while LoadImage still takes
  // it. Bytes after the list's end tag are not looked at, as in LoadImage.
  bool Image() {
    // Header of a plain image: no password, the current version.
    if (data_.size() < 12 || IsPackedContainer(data_) || !StartsAsImageOrContainer(data_)) return false;
    pos_ = 1;
    uint32_t magic;
    if (!Get(magic) || magic != kUniListMagic) return false;
    uint8_t pw_flag;
    uint32_t pw_check;
    int16_t version;
    // Each Get moves the position, so the order of the tests is the order of the fields in the
    // header.
    if (!Get(pw_flag) || pw_flag != 0 || !Get(pw_check) || pw_check != 0 || !Get(version)) return false;
    if (version != kUniListVersion) return false;
    uint8_t tag;
    return Get(tag) && tag == kTagListStart && List();
  }

 private:
  template <typename T>
  bool Get(T& v) {
    // Compares with what is left instead of adding to pos_, so the sum cannot wrap. This needs
    // pos_ to stay within the data, which Get and Skip keep by moving it after the test.
    if (data_.size() - pos_ < sizeof(T)) return false;
    std::memcpy(&v, data_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool Skip(size_t n) {
    if (data_.size() - pos_ < n) return false;
    pos_ += n;
    return true;
  }
  // A string field of version 17: a count of UTF-16 code units and the units.
  bool String() {
    int32_t n;
    if (!Get(n)) return false;
    // A count of zero or below means an empty string without units; a count of 3 skips 6 bytes.
    // The cast comes before the doubling, so the product is not formed in 32-bit signed
    // arithmetic.
    return n <= 0 || Skip(static_cast<size_t>(n) * 2);
  }
  // The reader's nesting guard, counted alike.
  struct Depth {
    // The destructor takes the level back on each way out, including the early returns in List and
    // ShortList.
    explicit Depth(int& d) : d_(d) { ++d_; }
    ~Depth() { --d_; }
    int& d_;
  };

  // After the list's start tag.
  bool List() {
    Depth depth(depth_);
    if (depth_ > platform::ReadDepthGuard::kMaxDepth) return false;
    // Last update, update number, super protection, assignment number, count.
    if (!Skip(8 + 2 + 1 + 4 + 4)) return false;
    for (;;) {
      uint8_t tag;
      if (!Get(tag)) return false;
      if (tag == kTagListEnd) return true;
      // A tag that is neither end nor object start is passed over, and the walk goes on with the
      // next byte.
      if (tag == kTagObjectStart && !Object()) return false;
    }
  }

  // After the object's start tag.
  bool Object() {
    // The name-like first field has variable length, so it is walked before the 49 bytes of fixed
    // fields can be skipped in one step.
    if (!String()) return false;
    // Id to server info.
    if (!Skip(4 + 1 + 4 + 4 + 4 + 2 + 2 + 8 + 2 + 4 + 4 + 4 + 4 + 1 + 1)) return false;
    uint8_t tag;
    if (!Get(tag) || tag == kTagRefList) return false;
    if (tag == kTagListStart) {
      // After a nested part the next tag is fetched again, so the tests below look at what follows
      // that part. The parts are optional but have this fixed order.
      if (!List() || !Get(tag)) return false;
    }
    // Full properties are not walked by this scan, so an object that holds them makes the whole
    // image fail it.
    if (tag == kTagPropListStart) return false;
    if (tag == kTagShortListStart) {
      if (!ShortList() || !Get(tag)) return false;
    }
    // Anything but these ends the object.
    return tag != kTagToDoList && tag != kTagTerminList && tag != kTagObsolete;
  }

  // After the short list's start tag.
  bool ShortList() {
    Depth depth(depth_);
    if (depth_ > platform::ReadDepthGuard::kMaxDepth) return false;
    int32_t count;
    if (!Get(count)) return false;
    for (;;) {
      uint8_t tag;
      if (!Get(tag)) return false;
      if (tag == kTagShortListEnd) return true;
      if (tag != kTagShortStart) continue;
      uint8_t kind;
      // Common fields; a flag of source values ends the scan.
      uint8_t source_values;
      // The order is kind, common fields, flag, value, the same that ReadFixedScalar relies on.
      if (!Get(kind) || !Skip(TCustomPropertyObject::kCommonFixedSize) || !Get(source_values) || source_values != 0) {
        return false;
      }
      // The widths must equal what the ReadValue functions of the short properties consume. A
      // wrong width here would shift the scan and make it take value bytes for tags.
      switch (kind) {
        case pkByte:
        case pkBoolean:
          if (!Skip(1)) return false;
          break;
        case pkSmallInt:
          if (!Skip(2)) return false;
          break;
        case pkLongInt:
        case pkCardinal:
        case pkSingle:
          if (!Skip(4)) return false;
          break;
        case pkDouble:
        case pkMoney:
        case pkDate:
        case pkTime:
        case pkDateTime:
          if (!Skip(8)) return false;
          break;
        case pkText:
          if (!String() || !Skip(2)) return false;  // text, view height
          break;
        case pkChar5:
        case pkChar10:
        case pkChar20:
        case pkChar35:
        case pkChar50:
        case pkChar75:
        case pkChar100:
          // The 4 bytes more than for pkText are the character limit, which
          // TPr_CharN_Short::WriteValue adds for versions above 15.
          if (!String() || !Skip(2 + 4)) return false;  // text, view height, width
          break;
        default: return false;
      }
    }
  }

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

bool TUniversalList::IsPlainReadableImage(std::span<const uint8_t> image) { return PlainImageScan(image).Image(); }

bool TUniversalList::LoadFrom_File(const std::string& file_name, const std::u16string& passwort, bool save_file_name) {
  int16_t version = 0;
  return LoadFrom_FileEx(file_name, passwort, version, save_file_name);
}

bool TUniversalList::LoadFrom_FileEx(const std::string& file_name, const std::u16string& passwort,
                                     int16_t& stream_version, bool save_file_name) {
  std::error_code ec;
  // With an error code, exists does not throw; a path that cannot be examined counts as not found.
  if (!std::filesystem::exists(file_name, ec)) {
    ReportUniError<EUniListReadError>(
        U16Format(U16("Die Datei >%S< wurde nicht gefunden!"), {FileNameText(file_name)}));
    return false;
  }
  // LoadImage opens its status scope without a test, so a busy list has to be turned away here.
  if (status_ == lsLoading || status_ == lsSaving) {
    ReportUniError<EUniListReadError>(U16(kBusy));
    return false;
  }
  if (save_file_name) file_name_ = file_name;
  const std::u16string failure =
      U16Format(U16("Die Daten der Datei >%s< wurden nicht ordnungsgemäß geladen."), {FileNameText(file_name)});
  int code;
  try {
    // The same limit holds for the file as read and for its unpacked image.
    code =
        LoadImage(platform::ReadFileBytes(file_name, kMaxImageFileSize), passwort, &stream_version, kMaxImageFileSize);
  } catch (const std::exception& e) {
    ReportUniError<EUniListReadError>(failure + u"\r\n" + TextOf(e));
    return false;
  }
  // The different refusal codes all become false here; LoadFrom_OleVariant is the entry point that
  // hands them out.
  return code == kLoadOk;
}

bool TUniversalList::LoadFrom_ExternMemoryStream(std::vector<uint8_t>& stream, const std::u16string& passwort,
                                                 bool modify_stream_allowed) {
  if (status_ == lsLoading || status_ == lsSaving) {
    ReportUniError<EUniListReadError>(U16(kBusy));
    return false;
  }
  // The caller's bytes are read in place either way; only a packed image is
  // unpacked into a buffer of its own.
  (void)modify_stream_allowed;
  return LoadImage(stream, passwort, nullptr) == kLoadOk;
}

// Returns the load code itself and lets exceptions through, so a caller has to be ready for both.
int TUniversalList::LoadFrom_OleVariant(std::span<const uint8_t> data, const std::u16string& passwort) {
  return LoadImage(data, passwort, nullptr);
}

// Returns the file's bytes as stored, still packed or encrypted, and leaves the content of this
// list alone. The error code is 0 on success, -1 when the file is missing or the list is busy, and
// -2 when reading fails.
std::vector<uint8_t> TUniversalList::CopyUniListFile_ToOleVariant(const std::string& file_name, int& error_code) {
  error_code = -1;
  std::error_code ec;
  if (!std::filesystem::exists(file_name, ec)) {
    ReportUniError<EUniListReadError>(
        U16Format(U16("Die Datei >%S< wurde nicht gefunden!"), {FileNameText(file_name)}));
    return {};
  }
  if (status_ == lsLoading || status_ == lsSaving) {
    ReportUniError<EUniListReadError>(U16(kBusy));
    return {};
  }
  StatusScope scope(status_, lsLoading);
  try {
    std::vector<uint8_t> bytes = platform::ReadFileBytes(file_name, kMaxImageFileSize);
    error_code = 0;
    return bytes;
  } catch (const std::exception& e) {
    error_code = -2;
    ReportUniError<EUniListReadError>(
        U16Format(U16("Die Daten der Datei >%s< wurden nicht ordnungsgemäß geladen."), {FileNameText(file_name)}) +
        u"\r\n" + TextOf(e));
    return {};
  }
}

}  // namespace velta::store
