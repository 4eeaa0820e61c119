// The pending items file of the download manager: the items requested and not yet
// ended, so that an interrupted download can be asked for again.
//
// Format ("TSDownloadResumeFiles" in the library folder), one UTF-8 JSON document:
//   {"format": "TSDownloadResumeFiles", "version": 1, "items": ["<item JSON text>", ...]}
// Each element is an item's objectToJson text, in stored order. Any other format or
// version, another shape, text that is not JSON (an element included) or a file over
// 16 MiB reads as an empty list, which the next store replaces. Every write goes to a
// file beside it first and is then renamed into place.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "maptools/download/TSTDownloadManager.h"
#include "maptools/download/TSTDownloadManagerLocks.h"
#include "platform/files/FileOperations.h"
#include "platform/http/ResumableDownload.h"
#include "platform/json/JsonValue.h"
#include "platform/text/UnicodeText.h"

namespace {

namespace fs = std::filesystem;

using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;

constexpr const char* kFormat = "TSDownloadResumeFiles";
constexpr std::int64_t kVersion = 1;
constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;

// The stored texts, or none when the file does not exist.
std::optional<std::vector<std::string>> readEntries(const fs::path& file) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(file, error))) {
    return std::nullopt;
  }
  std::vector<std::string> entries;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error || size > kMaxFileBytes) {
    return entries;
  }
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const auto root = platform::isValidUtf8(text) ? platform::parseJson(text) : std::nullopt;
  const auto* document = root ? root->get<PlistDictionary>() : nullptr;
  if (document == nullptr) {
    return entries;
  }
  const auto field = [document](std::string_view key) -> const PlistValue* {
    const auto found = document->find(key);
    return found == document->end() ? nullptr : &found->second;
  };
  const auto* format = field("format") ? field("format")->get<std::string>() : nullptr;
  const auto* version = field("version") ? field("version")->get<std::int64_t>() : nullptr;
  const auto* items = field("items") ? field("items")->get<PlistArray>() : nullptr;
  if (format == nullptr || *format != kFormat || version == nullptr || *version != kVersion ||
      items == nullptr) {
    return entries;
  }
  for (const PlistValue& item : *items) {
    const auto* json = item.get<std::string>();
    if (json == nullptr || !platform::parseJson(*json)) {
      return std::vector<std::string>{};
    }
    entries.push_back(*json);
  }
  return entries;
}

void writeEntries(const fs::path& file, const std::vector<std::string>& entries) {
  PlistArray items;
  for (const std::string& entry : entries) {
    items.emplace_back(entry);
  }
  PlistDictionary document;
  document.emplace("format", kFormat);
  document.emplace("version", kVersion);
  document.emplace("items", std::move(items));
  const auto text = platform::serializeJson(PlistValue(std::move(document)));
  if (!text) {
    return;
  }
  const fs::path aside(file.string() + ".writing");
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out << *text;
    if (!out.flush()) {
      std::error_code ignored;
      fs::remove(aside, ignored);
      return;
    }
  }
  std::error_code error;
  fs::rename(aside, file, error);
  if (error) {
    fs::remove(aside, error);
  }
}

std::optional<std::string> codeOf(const std::string& entry) {
  const auto item = TSTDownloadObjectHelper::objectForJSON(entry);
  return item != nullptr ? item->getCode() : std::nullopt;
}

}  // namespace

fs::path TSTDownloadManager::resumeFilePath() {
  return libraryDirectory() / kPendingItemsFileName;
}

void TSTDownloadManager::storeDownloadObjects(const std::vector<Item>& items) {
  std::lock_guard lock(pendingItemsLock());
  auto entries = readEntries(resumeFilePath()).value_or(std::vector<std::string>{});
  std::vector<std::optional<std::string>> codes;
  for (const std::string& entry : entries) {
    codes.push_back(codeOf(entry));
  }
  for (const Item& item : items) {
    if (item == nullptr) {
      continue;
    }
    const auto code = item->getCode();
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) {
      continue;
    }
    entries.push_back(item->objectToJson());
    codes.push_back(code);
  }
  writeEntries(resumeFilePath(), entries);
}

void TSTDownloadManager::removeDownloadObjects(const std::vector<Item>& items) {
  std::lock_guard lock(pendingItemsLock());
  auto entries = readEntries(resumeFilePath());
  if (!entries) {
    return;
  }
  std::erase_if(*entries, [&](const std::string& entry) {
    const auto code = codeOf(entry);
    return std::any_of(items.begin(), items.end(), [&](const Item& item) {
      return item != nullptr && item->getCode() == code;
    });
  });
  writeEntries(resumeFilePath(), *entries);
}

std::optional<std::vector<TSTDownloadManager::Item>> TSTDownloadManager::storedDownloadObjects() {
  const auto entries = readEntries(resumeFilePath());
  if (!entries) {
    return std::nullopt;
  }
  std::vector<Item> items;
  for (const std::string& entry : *entries) {
    auto item = TSTDownloadObjectHelper::objectForJSON(entry);
    // The code names a folder that is removed whole: one from a file is checked first.
    if (item != nullptr && item->getCode() && platform::isPlainPathComponent(*item->getCode())) {
      items.push_back(std::move(item));
    }
  }
  return items;
}

void TSTDownloadManager::removeUnwantedPartialFiles() {
  std::lock_guard lock(pendingItemsLock());
  std::vector<std::pair<std::string, platform::FileSizeBound>> wanted;
  for (const Item& item : storedDownloadObjects().value_or(std::vector<Item>{})) {
    for (const std::uint32_t type : {TSTFileTypeTextures, TSTFileTypeMap, TSTFileTypeNameBrowser}) {
      if (!TSTDownloadObjectHelper::linkAvailableForDownloadHelper(*item, type)) {
        continue;
      }
      const auto address = TSTDownloadObjectHelper::downloadHelper(*item, type);
      const auto bound = fileSizeBoundForDownloadHelper(*item, type);
      if (address && bound) {
        wanted.emplace_back(*address, *bound);
      }
    }
  }
  platform::ResumableDownload::removePartialFilesExcept(wanted);
}

void TSTDownloadManager::clearStoredDownloadObjects() {
  std::lock_guard lock(pendingItemsLock());
  for (const Item& item : storedDownloadObjects().value_or(std::vector<Item>{})) {
    cleanupDownloadHelper(*item);
  }
  std::error_code ignored;
  fs::remove(resumeFilePath(), ignored);
  platform::removeItem(platform::ResumableDownload::incompleteFolder());
}
