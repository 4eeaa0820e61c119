#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maptools/catalog/TSTBBox.h"
#include "maptools/catalog/TSTElevation.h"
#include "maptools/catalog/TSTLanguage.h"
#include "maptools/catalog/TSTPackageType.h"
#include "maptools/catalog/TSTTexture.h"

class TSTMapsObject;

// One map package of the catalog: its code, kind, names, files and sizes, box, and its
// place in the catalog's world tree. A package refers to its catalog without keeping it:
// once the catalog is gone, `childObjects` and `parentObject` answer none, while items
// built from the package keep the package itself.
class TSTPackage {
 public:
  // "country" 0, "city" 1, "continent" 2, "region" 3, "state" 4 (compared exactly); 0
  // for any other text.
  static std::uint32_t packageTypeForString(std::string_view text);

  // The name of the first language with that code, or none.
  std::optional<std::string> nameForLanguageCode(std::string_view code) const;
  // The packages the catalog finds for the child codes, in order; codes that name no
  // package are left out.
  std::vector<std::shared_ptr<TSTPackage>> childObjects() const;
  // The package the catalog finds for the parent code, or none.
  std::shared_ptr<TSTPackage> parentObject() const;
  // Appends a code, starting the list when there is none.
  void addChildCode(std::string code);

  const std::optional<std::string>& packageCode() const { return packageCode_; }
  void setPackageCode(std::optional<std::string> code) { packageCode_ = std::move(code); }
  const std::vector<std::shared_ptr<TSTLanguage>>& languages() const { return languages_; }
  void setLanguages(std::vector<std::shared_ptr<TSTLanguage>> languages) {
    languages_ = std::move(languages);
  }
  std::uint32_t type() const { return type_; }
  void setType(std::uint32_t type) { type_ = type; }
  // Its presence is the package's map link; a first path component "custom-packages"
  // makes the package a custom one.
  const std::optional<std::string>& file() const { return file_; }
  void setFile(std::optional<std::string> file) { file_ = std::move(file); }
  std::int64_t tsmsize() const { return tsmsize_; }
  void setTsmsize(std::int64_t size) { tsmsize_ = size; }
  // The map file and the name-browser files together.
  std::int64_t size() const { return size_; }
  void setSize(std::int64_t size) { size_ = size; }
  std::int64_t unzipsize() const { return unzipsize_; }
  void setUnzipsize(std::int64_t size) { unzipsize_ = size; }
  // Its presence is the package's name-browser link.
  const std::optional<std::string>& nbzip() const { return nbzip_; }
  void setNbzip(std::optional<std::string> path) { nbzip_ = std::move(path); }
  const std::shared_ptr<TSTTexture>& texture() const { return texture_; }
  void setTexture(std::shared_ptr<TSTTexture> texture) { texture_ = std::move(texture); }
  const std::shared_ptr<TSTElevation>& elevation() const { return elevation_; }
  void setElevation(std::shared_ptr<TSTElevation> elevation) { elevation_ = std::move(elevation); }
  const std::shared_ptr<TSTBBox>& bbox() const { return bbox_; }
  void setBbox(std::shared_ptr<TSTBBox> box) { bbox_ = std::move(box); }
  std::shared_ptr<TSTMapsObject> mapsObject() const { return mapsObject_.lock(); }
  void setMapsObject(const std::shared_ptr<TSTMapsObject>& catalog) { mapsObject_ = catalog; }
  const std::optional<std::string>& parentCode() const { return parentCode_; }
  void setParentCode(std::optional<std::string> code) { parentCode_ = std::move(code); }
  const std::optional<std::vector<std::string>>& childCodes() const { return childCodes_; }
  void setChildCodes(std::optional<std::vector<std::string>> codes) {
    childCodes_ = std::move(codes);
  }

 private:
  std::optional<std::string> packageCode_;
  std::vector<std::shared_ptr<TSTLanguage>> languages_;
  std::uint32_t type_ = TSTPackageTypeCountry;
  std::optional<std::string> file_;
  std::int64_t tsmsize_ = 0;
  std::int64_t size_ = 0;
  std::int64_t unzipsize_ = 0;
  std::optional<std::string> nbzip_;
  std::shared_ptr<TSTTexture> texture_;
  std::shared_ptr<TSTElevation> elevation_;
  std::shared_ptr<TSTBBox> bbox_;
  std::weak_ptr<TSTMapsObject> mapsObject_;
  std::optional<std::string> parentCode_;
  std::optional<std::vector<std::string>> childCodes_;
};
