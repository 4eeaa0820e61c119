#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/VXStyle.h"

// One loaded map style file. The engine keeps one per style id; it is loaded on a
// thread of its own (reporting through the style-parse callback) or on the caller's.
// A load parses into a new content and installs it whole under the style mutex, so a
// collection reads empty until its first load completed and readers never see a mix
// of two files.
class StyleCollection {
 public:
  // The two record maps: the "style" entries and those marked as attributes.
  enum class StyleMap { Styles, AttributeStyles };

  StyleCollection();
  // Waits for a load thread that was started, so a load never outlives its collection.
  ~StyleCollection();

  StyleCollection(const StyleCollection&) = delete;
  StyleCollection& operator=(const StyleCollection&) = delete;

  void prepareLoad(uint32_t styleId, const std::string& folderPath, const std::string& filePath,
                   uint32_t detailLevel, int32_t displayDensity);
  void setCallbackUserData(uint32_t flag);
  void setLanguage(const std::string& code);

  // Loads the file; false (and "Cannot parse JSON style file!" under "Core") when it
  // cannot be read, leaving the content as it was. A syntax error is logged and the
  // load goes on with what parsed.
  bool load();
  // The load of the file's text, for callers that hold the text already. A style that
  // passes a cap of what a load may build (DecodeLimits), names a file outside its folder
  // or holds too many image pixels is refused: false, with the error line "Style file
  // <path> refused: <why>" under "Styler", and the content stays as it was.
  bool loadFromText(std::string_view text);
  // Loads on a new thread with an 8 MiB stack, then reports the style id through the
  // style-parse callback, whatever the load's result. False when no thread started.
  bool startLoadingThread();
  // Joins a load thread that was started; a switch or a texture load waits here first.
  void waitForLoad();
  // Empties the content (back to the constructor's state); the request stays.
  void switchStyle();

  uint32_t styleId() const { return styleId_; }
  const std::string& folderPath() const { return folderPath_; }
  const std::string& filePath() const { return filePath_; }
  uint32_t detailLevel() const { return detailLevel_.load(); }
  int32_t displayDensity() const { return displayDensity_.load(); }
  uint32_t requestFlag() const { return requestFlag_.load(); }
  std::string language() const;

  // The content of the last completed load; never null.
  std::shared_ptr<const StyleContent> snapshot() const;
  // The record stored for exactly this code and zoom, or null; no other zoom stands in.
  std::shared_ptr<const VXStyle> findStyle(StyleMap map, uint16_t code, uint16_t zoom) const;
  // One width per zoom 0 to 18: the line fill width of the code's record, 0 without
  // a record or a line fill; with threeD 1 times the zoom's 3D factor (0 without).
  void getStyles(StyleMap map, uint16_t code, std::vector<float>& widths, int threeD) const;
  // 500, 500, 501, 502, 503 for levels 1 to 5, 0 for any other.
  int32_t getLevelCode(uint32_t level) const;
  // 2 "de", 4 "fr", 8 "it", 16 "es", 1 any other language.
  int32_t languageFlag() const;
  // The highest road level the tree is read at for this detail level and zoom: the
  // last entry for a zoom past the list's end, 0 for an empty list.
  int32_t maxFunctionalClass(uint32_t detailLevel, uint32_t zoom) const;

  // Held by users that read the texture maps of the content across several steps.
  std::mutex& styleMutex() const { return styleMutex_; }

  // Terrain.
  // Tilted frames draw terrain above this zoom level, for every texture level index: the
  // style file has no key for it, and 12 starts terrain at 13, where 3D is fully tilted.
  static constexpr int32_t kTerrainLevel = 12;
  int32_t terrainLevel(uint32_t /*textureLevelIndex*/) const { return kTerrainLevel; }

 private:
  class LoadThread;

  // Reads the file into `text`; false when it is no regular file of a style's size.
  bool readFile(std::string& text) const;
  void install(std::shared_ptr<const StyleContent> content);

  uint32_t styleId_ = 0;
  std::string folderPath_;
  std::string filePath_;
  std::atomic<uint32_t> detailLevel_{0};
  std::atomic<int32_t> displayDensity_{0};
  std::atomic<uint32_t> requestFlag_{0};
  std::string language_;  // under styleMutex_
  std::unique_ptr<LoadThread> loadThread_;
  mutable std::mutex styleMutex_;
  std::shared_ptr<const StyleContent> content_;  // under styleMutex_
};
