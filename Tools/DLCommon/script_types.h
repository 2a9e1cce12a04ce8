// The update script: what one program consists of on the target machine. A
// tree of root folders (special roots such as the install folder), their
// folders and files; per file where it lies on the server, its size, date,
// version and checksum, how a local copy is compared with it, whether it
// depends on the Windows version, and modules to run after installation.
//
// Entries own their four sub-objects (file description, folder contents,
// copy data, modules); a sub-object knows the entry it belongs to. The XML
// form is in script_xml.h.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velta::dlcommon {

// A script that cannot be read: not well-formed, a DOCTYPE, too large or
// too deep, or a value that does not convert.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a local file is compared with its entry. Other numbers may be stored
// (an identifier the reader does not know); they compare as "different".
enum TFileCompareMode : int32_t {
  fcmDefault = 0,
  fcmNone = 1,
  fcmCheckSum = 2,
  fcmVersion = 3,
  fcmDate = 4,
  fcmAttrib = 5,
};
// The identifier of a mode ("fcmVersion"); empty for other numbers.
std::u16string_view CompareModeName(int32_t mode);
// The mode of an identifier (letter case ignored); -1 when unknown.
int32_t CompareModeFromName(std::u16string_view name);

// File attributes as scripts and container headers store them.
inline constexpr int32_t kAttrReadOnly = 0x01;
inline constexpr int32_t kAttrDirectory = 0x10;
inline constexpr int32_t kAttrArchive = 0x20;

// Registry root of a new script (HKEY_CURRENT_USER as a signed number).
inline constexpr int32_t kHKeyCurrentUser = static_cast<int32_t>(0x80000001u);

class TFile;
class TStructInfoItem;
class TStructInfoCollection;
class TExecModuleCollection;

// Dependency of a file on the Windows version.
struct TOSDep {
  TFile* ParentFileInfo = nullptr;
  bool Win9x = false;
  bool WinNT = false;
  uint32_t WinNTMajorVersion = 0;
  uint32_t Win9xMajorVersion = 0;
  uint32_t Win9xBuildVersion = 0;
  uint32_t WinNTBuildVersion = 0;
  uint32_t WinNTMinorVersion = 0;
  uint32_t Win9xMinorVersion = 0;
  int32_t WinNTCompareMode = 0;
  int32_t Win9xCompareMode = 0;

  // The values without the back-reference.
  void AssignValues(const TOSDep& o);
};

// The description of one file.
class TFile {
 public:
  TFile();
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  int32_t MinorNumber = 0;
  int32_t Size = -1;
  int32_t MajorNumber = 0;
  int32_t ReleaseNumber = 0;
  int32_t Time = 0;  // DOS packed date-time
  int32_t CRC = 0x7FFFFFFF;
  int32_t ExcludeAttr = 0;
  int32_t PSize = -1;
  int32_t BuildNumber = 0;
  int32_t PCRC = 0x7FFFFFFF;
  std::u16string Params;
  bool Optional = false;
  int32_t CompareMode = fcmDefault;
  std::u16string PName;  // name of the packed file on the server
  TStructInfoItem* ParentItem = nullptr;
  // Memory only (not in the XML form).
  bool ToDownload = true;
  bool Needed = true;
  bool IsModule = false;
  bool FromCache = false;
  bool HoldLocal = false;
  bool MustHoldLocal = false;

  TOSDep* OSDep() const { return fOSDep.get(); }
  TOSDep& EnsureOSDep();
  void FreeOSDep() { fOSDep.reset(); }
  void FreeObjects() { FreeOSDep(); }
  // Drops an OSDep that names neither Windows family.
  void CleanRedundantObjects();

 private:
  std::unique_ptr<TOSDep> fOSDep;
};

// A copy to be made after installation; in a reduced tree the local target
// and the downloaded packed file.
struct TInst {
  std::u16string SourceFile;
  std::u16string TargetPath;
  bool ToBuild = false;
  std::u16string Target;
  TStructInfoItem* ParentItem = nullptr;
  bool ToUpdate = false;
};

// One module call.
class TExecModuleItem {
 public:
  int32_t Order = 0;
  std::u16string Name;
  std::u16string Path;
  std::array<std::u16string, 10> Param;
  // Memory only: where the entry that holds the module lies.
  std::u16string FilePath;
  std::u16string FileName;
  TExecModuleCollection* Collection = nullptr;

  void Delete();
};

class TExecModuleCollection {
 public:
  explicit TExecModuleCollection(class TExecModule* owner) : fOwner(owner) {}
  TExecModuleItem* Add();
  TExecModuleItem* Insert(size_t index);
  void Delete(size_t index);
  void Clear() { fItems.clear(); }
  size_t Count() const { return fItems.size(); }
  TExecModuleItem* operator[](size_t i) const { return fItems[i].get(); }
  TExecModule* Owner() const { return fOwner; }

 private:
  friend class TExecModuleItem;
  TExecModule* fOwner;
  std::vector<std::unique_ptr<TExecModuleItem>> fItems;
};

class TExecModule {
 public:
  TExecModule() : fItems(this) {}
  TExecModuleCollection& Items() { return fItems; }
  const TExecModuleCollection& Items() const { return fItems; }
  TStructInfoItem* ParentItem = nullptr;

 private:
  TExecModuleCollection fItems;
};

// The contents of a folder entry.
class TDir {
 public:
  TDir();
  ~TDir();
  TStructInfoCollection& Items() { return *fItems; }
  const TStructInfoCollection& Items() const { return *fItems; }
  TStructInfoItem* ParentItem = nullptr;

 private:
  std::unique_ptr<TStructInfoCollection> fItems;
};

// One file or folder entry.
class TStructInfoItem {
 public:
  // With a new file description, folder contents, copy data and module list
  // (sub-objects can be freed afterwards).
  TStructInfoItem();
  virtual ~TStructInfoItem();
  TStructInfoItem(const TStructInfoItem&) = delete;
  TStructInfoItem& operator=(const TStructInfoItem&) = delete;

  virtual bool IsMainItem() const { return false; }

  std::u16string Name;
  int32_t Attr = 0;
  void* Data = nullptr;
  std::u16string URL;
  bool DeleteMe = false;

  bool IsDirectory() const { return (Attr & kAttrDirectory) != 0; }
  void SetIsDirectory(bool v) { Attr = v ? (Attr | kAttrDirectory) : (Attr & ~kAttrDirectory); }

  TFile* FileInfo() const { return fFile.get(); }
  TDir* Dir() const { return fDir.get(); }
  TInst* Inst() const { return fInst.get(); }
  TExecModule* ExecModule() const { return fExecModule.get(); }
  // Setting a sub-object clears the back-reference of the one replaced and
  // sets the new one's.
  void SetFileInfo(std::unique_ptr<TFile> f);
  void SetDir(std::unique_ptr<TDir> d);
  void SetInst(std::unique_ptr<TInst> i);
  void SetExecModule(std::unique_ptr<TExecModule> m);
  TFile& EnsureFileInfo();
  TDir& EnsureDir();
  TInst& EnsureInst();
  TExecModule& EnsureExecModule();
  void FreeDirObject() { SetDir(nullptr); }
  void FreeFileObject() { SetFileInfo(nullptr); }
  void FreeInstObject() { SetInst(nullptr); }
  void FreeExecModuleObject() { SetExecModule(nullptr); }
  void FreeObjects();

  TStructInfoCollection* Collection() const { return fCollection; }
  // Removes the item from its collection and frees it.
  void Delete();

 private:
  friend class TStructInfoCollection;
  std::unique_ptr<TFile> fFile;
  std::unique_ptr<TDir> fDir;
  std::unique_ptr<TInst> fInst;
  std::unique_ptr<TExecModule> fExecModule;
  TStructInfoCollection* fCollection = nullptr;
};

// A root folder of the script.
class TMainStructInfoItem : public TStructInfoItem {
 public:
  TMainStructInfoItem() { SetIsDirectory(true); }
  bool IsMainItem() const override { return true; }
  std::u16string SpecialDir;  // "[VeltaDir]", "[CommonFilesDir]", ...
};

// Case-insensitive comparison of ASCII letters (others by code unit).
int CompareTextAscii(std::u16string_view a, std::u16string_view b);

// The entries of one folder (or, as TMainStructInfoCollection, the roots).
class TStructInfoCollection {
 public:
  explicit TStructInfoCollection(TDir* owner, bool main_items = false) : fOwner(owner), fMainItems(main_items) {}
  virtual ~TStructInfoCollection();
  TStructInfoCollection(const TStructInfoCollection&) = delete;
  TStructInfoCollection& operator=(const TStructInfoCollection&) = delete;

  bool HoldsMainItems() const { return fMainItems; }
  TDir* Owner() const { return fOwner; }
  size_t Count() const { return fItems.size(); }
  TStructInfoItem* operator[](size_t i) const { return fItems[i].get(); }
  TStructInfoItem* Item(size_t i) const { return fItems[i].get(); }
  size_t IndexOf(const TStructInfoItem* item) const;

  // A new item with its four sub-objects (the reader's form).
  TStructInfoItem* AddItem();
  // A new empty entry (its sub-objects freed), to be filled by the caller.
  TStructInfoItem* Add();
  TStructInfoItem* Insert(size_t index);
  void Delete(size_t index);
  void Clear();

  // Frees sub-objects that hold nothing and entries left without any.
  void CleanRedundantObjects();
  void DeleteInstInformations();
  int32_t CountOfAllObjects() const;
  // Roots by SpecialDir; else folders before files, each by Name (ASCII
  // letter case ignored). Stable.
  void Sort(bool recursive);

  // Binary search over a sorted collection: found, and the index of the
  // entry or of the place where the key belongs.
  bool FindMain(std::u16string_view special_dir, size_t& index) const;
  bool FindDir(std::u16string_view name, size_t& index) const;
  bool FindFile(std::u16string_view name, size_t& index) const;

  // Exchanges the entries of two collections.
  void SwapItems(TStructInfoCollection& other);

 private:
  std::unique_ptr<TStructInfoItem> NewItem() const;
  template <typename Cmp>
  bool Search(Cmp cmp, size_t& index) const;

  TDir* fOwner;
  bool fMainItems;
  std::vector<std::unique_ptr<TStructInfoItem>> fItems;
};

// The whole script.
class TMainStructInfoCollection : public TStructInfoCollection {
 public:
  TMainStructInfoCollection() : TStructInfoCollection(nullptr, true) {}

  std::u16string MainURL;
  int32_t HoldLocalRegKey = kHKeyCurrentUser;
  std::u16string HoldLocalRegPath;
  std::u16string HoldLocalRegReadValue;
  std::u16string HoldLocalRegWriteValue;

  TMainStructInfoItem* MainItem(size_t i) const { return static_cast<TMainStructInfoItem*>(Item(i)); }

  // Loading (XML form, script_xml.cpp): replaces the script by the one read
  // and cleans it. False, the script cleaned but otherwise kept, when the file
  // does not exist or the document has no element. ScriptError, the script
  // unchanged, when the text is larger than max_size, holds more than
  // kMaxScriptElements elements or kMaxScriptItems entries and modules, is
  // not well-formed, holds a DOCTYPE, nests folders deeper than
  // kMaxFolderDepth, or has a value that does not convert.
  bool LoadFromFile(const std::filesystem::path& file, uint64_t max_size = kDefaultMaxScriptSize);
  bool LoadFromStream(std::span<const uint8_t> data, uint64_t max_size = kDefaultMaxScriptSize);
  // Cleans the script, then writes it (pure ASCII, CR LF); throws
  // platform::FileError when the file cannot be written.
  bool SaveToFile(const std::filesystem::path& file);
  // The text SaveToFile writes.
  std::string SaveToText();

  static constexpr uint64_t kDefaultMaxScriptSize = 64u * 1024 * 1024;
  static constexpr int kMaxFolderDepth = 128;
  // What a real update needs, many times over: an entry of a file is about
  // 30 elements, an update a few hundred files. The element count is taken
  // from the text before it is parsed, so that neither the parsed document
  // nor the entries of a huge script are ever built.
  static constexpr size_t kMaxScriptItems = 20000;
  static constexpr size_t kMaxScriptElements = 40 * kMaxScriptItems;

  // Exchanges everything with another script.
  void Swap(TMainStructInfoCollection& other);
};

}  // namespace velta::dlcommon
