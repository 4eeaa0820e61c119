#pragma once

#include <json/json.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "shared/vxcc/style/VXStyle.h"

// One loaded map style file. The engine keeps one per style id; it is loaded on a
// thread of its own (reporting through the style-parse callback) or on the caller's.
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
  // cannot be read. A syntax error is logged and the load goes on with what parsed.
  bool load();
  // Loads on a new thread with an 8 MiB stack, then reports the style id through the
  // style-parse callback, whatever the load's result. False when no thread started.
  bool startLoadingThread();

  uint32_t styleId() const { return styleId_; }
  const std::string& folderPath() const { return folderPath_; }
  const std::string& filePath() const { return filePath_; }
  uint32_t detailLevel() const { return detailLevel_; }
  int32_t displayDensity() const { return displayDensity_.load(); }
  uint32_t requestFlag() const { return requestFlag_; }
  const std::string& language() const { return language_; }

  // The record stored for exactly this code and zoom, or null; no other zoom stands in.
  std::shared_ptr<const VXStyle> findStyle(StyleMap map, uint16_t code, uint16_t zoom) const;

 private:
  using RecordMap = std::unordered_map<uint32_t, std::shared_ptr<const VXStyle>>;
  const RecordMap& records(StyleMap map) const;

  class LoadThread;

  // Reads and parses the file into the root; false when the file cannot be opened.
  bool readFile();

  uint32_t styleId_ = 0;
  std::string folderPath_;
  std::string filePath_;
  uint32_t detailLevel_ = 0;
  std::atomic<int32_t> displayDensity_{0};
  uint32_t requestFlag_ = 0;
  std::string language_;
  // Exists only while a load runs.
  std::unique_ptr<Json::Value> root_;
  std::unique_ptr<LoadThread> loadThread_;
  // Guards the record maps for lookups; a load fills them before the collection is
  // handed to readers.
  mutable std::mutex styleMutex_;
  // By code << 16 | zoom.
  RecordMap styles_;
  RecordMap attributeStyles_;
};
