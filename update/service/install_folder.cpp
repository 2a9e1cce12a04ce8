/*
 * Turns the configured installation folders of UpdatePaths() into the list of folders an install
 * may change, leaving out empty, relative and root ones.
 */
#include "update/service/install_folder.h"

#include "update/shared/update_paths.h"

namespace velta::update {

namespace fs = std::filesystem;

std::vector<fs::path> InstallPlaces() {
  const TUpdatePaths& p = UpdatePaths();
  std::vector<fs::path> out;
  for (const std::u16string* r : {&p.ProgramFilesCustomerDir, &p.CommonFilesCustomerDir, &p.ProgramFilesDir,
                                  &p.CommonFilesDir, &p.WindowsDir, &p.SystemDir}) {
    if (r->empty()) continue;
    // A trailing slash leaves an empty last name, so "/opt/a/" is cut to "/opt/a".
    fs::path f = PathFromText(*r).lexically_normal();
    while (!f.empty() && f.filename().empty() && f != f.root_path()) f = f.parent_path();
    if (f.is_absolute() && f != f.root_path()) out.push_back(std::move(f));
  }
  return out;
}

}  // namespace velta::update
