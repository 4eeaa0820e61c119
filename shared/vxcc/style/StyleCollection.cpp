#include "shared/vxcc/style/StyleCollection.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shared/vxcc/base/EngineLog.h"
#include "shared/vxcc/base/RunInThread.h"
#include "shared/vxcc/base/VXCallbackRegistry.h"
#include "shared/vxcc/base/VXCallbackTypes.h"

namespace {

// Style files are a few megabytes at most.
constexpr off_t kMaxStyleFileBytes = 64 * 1024 * 1024;

}  // namespace

class StyleCollection::LoadThread : public RunInThread {
 public:
  explicit LoadThread(StyleCollection& collection) : collection_(collection) {}
  ~LoadThread() override { join(); }

 protected:
  void run() override {
    collection_.load();
    VXCallbackRegistry::instance().invoke<VXParseStyleCompleteCallback>(
        kParseStyleCompleteSlot, static_cast<int>(collection_.styleId()));
  }

 private:
  StyleCollection& collection_;
};

StyleCollection::StyleCollection() = default;

StyleCollection::~StyleCollection() {
  loadThread_.reset();
}

void StyleCollection::prepareLoad(uint32_t styleId, const std::string& folderPath,
                                  const std::string& filePath, uint32_t detailLevel,
                                  int32_t displayDensity) {
  styleId_ = styleId;
  folderPath_ = folderPath;
  filePath_ = filePath;
  detailLevel_ = detailLevel;
  displayDensity_.store(displayDensity);
}

void StyleCollection::setCallbackUserData(uint32_t flag) {
  requestFlag_ = flag;
}

void StyleCollection::setLanguage(const std::string& code) {
  language_ = code;
}

bool StyleCollection::readFile() {
  FILE* file = std::fopen(filePath_.c_str(), "r");
  // A folder opens too, and its length cannot be read; only a regular file of a style's
  // size is read.
  struct stat status {};
  if (file != nullptr && (::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode) ||
                          status.st_size > kMaxStyleFileBytes)) {
    std::fclose(file);
    file = nullptr;
  }
  if (file == nullptr) {
    engineLogError(EngineLogModule::Styler, "Failed to open style file %s", filePath_.c_str());
    return false;
  }
  std::vector<char> text;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long length = std::ftell(file);
    if (length > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
      text.assign(static_cast<std::size_t>(length) + 1, '\0');
      text.resize(std::fread(text.data(), 1, static_cast<std::size_t>(length), file) + 1);
    }
  }
  std::fclose(file);
  // The text ends at its first zero byte, as a C string would.
  const char* begin = text.empty() ? "" : text.data();
  const char* end = begin + std::char_traits<char>::length(begin);

  root_ = std::make_unique<Json::Value>();
  Json::CharReaderBuilder builder;
  builder["collectComments"] = true;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  bool parsed = false;
  try {
    parsed = reader->parse(begin, end, root_.get(), &errors);
  } catch (const std::exception& error) {
    // The reader refuses nesting past its depth limit by throwing.
    errors = error.what();
  }
  if (!parsed) {
    engineLogError(EngineLogModule::Styler, "Failed to parse JSON configuration: %s",
                   errors.c_str());
    std::printf("%s \n", errors.c_str());
  }
  return true;
}

bool StyleCollection::load() {
  if (!readFile()) {
    engineLog(EngineLogModule::Core, "Cannot parse JSON style file!");
    return false;
  }
  root_.reset();
  return true;
}

const StyleCollection::RecordMap& StyleCollection::records(StyleMap map) const {
  return map == StyleMap::AttributeStyles ? attributeStyles_ : styles_;
}

std::shared_ptr<const VXStyle> StyleCollection::findStyle(StyleMap map, uint16_t code,
                                                          uint16_t zoom) const {
  const uint32_t key = static_cast<uint32_t>(code) << 16 | zoom;
  std::lock_guard lock(styleMutex_);
  const RecordMap& found = records(map);
  const auto entry = found.find(key);
  return entry == found.end() ? nullptr : entry->second;
}

bool StyleCollection::startLoadingThread() {
  loadThread_ = std::make_unique<LoadThread>(*this);
  return loadThread_->start();
}
