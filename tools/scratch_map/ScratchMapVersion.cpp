/*
 * Prepares what the offline engine runs on: a private temporary folder, a copy of one compiled map
 * version laid out under v1 beside its sibling world and textures folders, and the bundle's
 * routing folder. makeScratchFolder supplies the folder that copyMapVersion fills.
 * bundleRoutingFolder is looked up on its own.
 */
#include "tools/scratch_map/ScratchMapVersion.h"

#include <cstdlib>
#include <ostream>
#include <system_error>

#include "platform/appfolders/Bundle.h"

bool copyMapVersion(const std::filesystem::path& versionFolder,
                    const std::filesystem::path& scratch, std::ostream& err) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Whatever the scratch folder held before is removed first, so it ends up holding only this
  // version.
  fs::remove_all(scratch, error);
  fs::create_directories(scratch / "v1", error);
  // The version keeps its own folder name, e.g. data/X lands in scratch/v1/X.
  fs::copy(versionFolder, scratch / "v1" / versionFolder.filename(), fs::copy_options::recursive,
           error);
  if (error) {
    err << "the map version " << versionFolder.string()
        << " could not be copied: " << error.message() << '\n';
    return false;
  }
  // The shared folders are looked up beside the version folder and copied only when present; the
  // result depends only on the version copy above.
  for (const char* shared : {"world", "textures"}) {
    if (fs::is_directory(versionFolder.parent_path() / shared)) {
      fs::copy(versionFolder.parent_path() / shared, scratch / "v1" / shared,
               fs::copy_options::recursive, error);
    }
  }
  return true;
}

std::filesystem::path makeScratchFolder(const std::string& prefix, std::ostream& err) {
  // mkdtemp replaces the XXXXXX in place in the string's buffer, so on success `name` holds the
  // folder it made.
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(name.data()) == nullptr) {
    err << "no scratch folder for the map version\n";
    return {};
  }
  return name;
}

std::filesystem::path bundleRoutingFolder(std::ostream& err) {
  const auto resources = platform::Bundle::main().pathForResource("MapResources", "TSMaps.bundle");
  if (!resources || !std::filesystem::is_directory(*resources / "Routing")) {
    err << "no TSMaps.bundle/MapResources/Routing in "
        << platform::Bundle::main().resourcePath().string() << '\n';
    return {};
  }
  return *resources / "Routing";
}
