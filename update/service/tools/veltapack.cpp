// veltapack: packs a file into the update system's container, unpacks a
// container, or shows its header.
//
//   veltapack pack <file> <container> [level 0|1|6|9]
//   veltapack unpack <container> <folder/ or file>
//   veltapack show <container>
//
// Exit status: 0 done, 1 the operation failed (its result is printed), 2 a
// wrong command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "update/service/zlib_container.h"

namespace {

using namespace velta::update;

int Usage() {
  std::fprintf(stderr,
               "usage: veltapack pack <file> <container> [level 0|1|6|9]\n"
               "       veltapack unpack <container> <folder/ or file>\n"
               "       veltapack show <container>\n");
  return 2;
}

// Turns a result into the exit status: silent 0 for zrOK, otherwise 1 after printing the file
// concerned and the reason. The text goes through a std::string to get the terminated string that
// %s needs.
int Report(TZlibResult r, const std::string& what) {
  if (r == zrOK) return 0;
  std::fprintf(stderr, "veltapack: %s: %s\n", what.c_str(), std::string(ZlibResultText(r)).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string cmd = argv[1];
  TZlibHandler z;
  // The argument count is part of each command's test, so a known command with too few or too many
  // arguments falls through to the usage text at the end.
  if (cmd == "pack" && (argc == 4 || argc == 5)) {
    z.Input = argv[2];
    z.Output = argv[3];
    // Without a level the handler keeps the one it was constructed with. The level is compared as
    // text, so "06" is refused.
    if (argc == 5) {
      const std::string level = argv[4];
      if (level == "0")
        z.CompressionLevel = zlNone;
      else if (level == "1")
        z.CompressionLevel = zlFastest;
      else if (level == "6")
        z.CompressionLevel = zlDefault;
      else if (level == "9")
        z.CompressionLevel = zlMax;
      else
        return Usage();
    }
    return Report(z.Compress(), argv[2]);
  }
  if (cmd == "unpack" && argc == 4) {
    z.Input = argv[2];
    z.Output = argv[3];
    std::filesystem::path written;
    // UnCompress reports the path through written. It goes to stdout on success alone, while
    // errors go to stderr, so a script can take the output as the file name.
    const TZlibResult r = z.UnCompress(written);
    if (r == zrOK) std::printf("%s\n", written.c_str());
    // A failure names the output file if one had been determined by then, otherwise the container.
    return Report(r, written.empty() ? std::string(argv[2]) : written.string());
  }
  if (cmd == "show" && argc == 3) {
    z.Input = argv[2];
    // The header has to be read before FileInfo is used. The call gives just true or false, so
    // every failure is shown as zrCheckInputFailed.
    if (!z.ReadInputFileInfo()) return Report(zrCheckInputFailed, argv[2]);
    const TZPackedFileInfo& h = z.FileInfo();
    std::printf("ID          %s\n", h.ID.c_str());
    std::printf("Version     %d\n", h.Version);
    // The header holds the name in code page 1252; it goes through UTF-16 to reach the UTF-8
    // printed here.
    std::printf("FileName    %s\n", velta::platform::Utf16ToUtf8(velta::platform::Cp1252ToUtf16(h.FileName)).c_str());
    std::printf("Size        %d\n", h.Size);
    std::printf("Date        0x%08X\n", static_cast<unsigned>(h.Date));
    std::printf("Attr        0x%02X\n", static_cast<unsigned>(h.Attr));
    std::printf("CRC         0x%08X\n", static_cast<unsigned>(h.CRC));
    std::printf("PackedSize  %d\n", h.PackedSize);
    std::printf("PackedCRC   0x%08X\n", static_cast<unsigned>(h.PackedCRC));
    std::printf("FileVersion %d.%d.%d.%d\n", h.MajorNumber, h.MinorNumber, h.ReleaseNumber, h.BuildNumber);
    return 0;
  }
  return Usage();
}
