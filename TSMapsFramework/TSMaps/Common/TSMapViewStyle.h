#pragma once

#include <memory>
#include <string>

// A map style on disk: a folder of resources with one style JSON file that the engine
// parses into its drawing rules.
class TSMapViewStyle {
 public:
  // The day style of the kit's bundle: "MapResources/DayStyle/daystyle.json", quality 0
  // (the device's recommended quality). The resources path is empty when the bundle has
  // no "MapResources".
  TSMapViewStyle();
  static std::shared_ptr<TSMapViewStyle> mapViewStyle();

  // The style's number in the engine's style table; 0 is the main style's slot.
  int styleID() const { return styleID_; }
  void setStyleID(int styleID) { styleID_ = styleID; }
  // The folder that holds the style folders.
  const std::string& resourcesPath() const { return resourcesPath_; }
  void setResourcesPath(std::string path) { resourcesPath_ = std::move(path); }
  const std::string& resourcesFolderName() const { return resourcesFolderName_; }
  void setResourcesFolderName(std::string name) { resourcesFolderName_ = std::move(name); }
  const std::string& styleFileName() const { return styleFileName_; }
  void setStyleFileName(std::string name) { styleFileName_ = std::move(name); }
  // 0 asks for the quality recommended for the device.
  int styleQuality() const { return styleQuality_; }
  void setStyleQuality(int quality) { styleQuality_ = quality; }

  // Same id, folder name, file name and resources path; the quality is not compared.
  bool isEqual(const TSMapViewStyle& other) const;
  std::string description() const;

 private:
  int styleID_ = 0;
  std::string resourcesPath_;
  std::string resourcesFolderName_ = "DayStyle";
  std::string styleFileName_ = "daystyle.json";
  int styleQuality_ = 0;
};
