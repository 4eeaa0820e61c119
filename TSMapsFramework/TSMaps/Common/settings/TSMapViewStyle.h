#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A map style on disk: a folder of resources with one style JSON file that the engine
// parses into its drawing rules. Its file name can be observed: the map views follow the
// main style object, which a style switch changes in place. Main thread only.
class TSMapViewStyle {
 public:
  using StyleFileNameObserver = std::function<void(const std::string& styleFileName)>;
  using ObserverToken = std::uint64_t;

  // The day style of the kit's bundle: "MapResources/DayStyle/daystyle.json", quality 0
  // (the device's recommended quality). The resources path is empty when the bundle has
  // no "MapResources".
  TSMapViewStyle();
  static std::shared_ptr<TSMapViewStyle> mapViewStyle();
  // A copy names the same style and has no observers: they watch one object.
  TSMapViewStyle(const TSMapViewStyle& other);
  TSMapViewStyle& operator=(const TSMapViewStyle& other);

  // The style's number in the engine's style table; 0 is the main style's slot.
  int styleID() const { return styleID_; }
  void setStyleID(int styleID) { styleID_ = styleID; }
  // The folder that holds the style folders.
  const std::string& resourcesPath() const { return resourcesPath_; }
  void setResourcesPath(std::string path) { resourcesPath_ = std::move(path); }
  const std::string& resourcesFolderName() const { return resourcesFolderName_; }
  void setResourcesFolderName(std::string name) { resourcesFolderName_ = std::move(name); }
  const std::string& styleFileName() const { return styleFileName_; }
  // Tells the file name's observers, also when it did not change.
  void setStyleFileName(std::string name);
  // 0 asks for the quality recommended for the device.
  int styleQuality() const { return styleQuality_; }
  void setStyleQuality(int quality) { styleQuality_ = quality; }

  // Same id, folder name, file name and resources path; the quality is not compared.
  bool isEqual(const TSMapViewStyle& other) const;
  std::string description() const;

  // Observers are told in the order they were added; one added or removed while the
  // observers are being told takes effect from the next change.
  ObserverToken addStyleFileNameObserver(StyleFileNameObserver observer);
  void removeStyleFileNameObserver(ObserverToken token);

 private:
  int styleID_ = 0;
  std::string resourcesPath_;
  std::string resourcesFolderName_ = "DayStyle";
  std::string styleFileName_ = "daystyle.json";
  int styleQuality_ = 0;
  ObserverToken nextObserverToken_ = 1;
  std::vector<std::pair<ObserverToken, std::shared_ptr<const StyleFileNameObserver>>> observers_;
};
