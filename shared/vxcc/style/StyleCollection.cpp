/*
 * Loads a style file into an immutable StyleContent and hands out shared snapshots of the
 * installed one. prepareLoad sets the file, folder, detail level and density. load reads and
 * parses the file as JSON, walks it under a budget, checks the files it names, and installs the
 * result under styleMutex_. startLoadingThread runs load on a LoadThread, which then fires the
 * parse-complete callback. Starting again or calling waitForLoad first destroys the previous
 * thread, and its destructor joins it. Readers lock only to copy the pointer or query content_, so
 * a new load never alters content a reader already holds.
 */
#include "shared/vxcc/style/StyleCollection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/threads/RunInThread.h"
#include "shared/vxcc/style/StyleBudget.h"
#include "shared/vxcc/style/StyleFileCheck.h"
#include "shared/vxcc/style/StyleWalker.h"

class StyleCollection::LoadThread : public RunInThread {
 public:
  explicit LoadThread(StyleCollection& collection) : collection_(collection) {}
  // Joining here makes each reset of loadThread_ block until the load and its callback have
  // finished.
  ~LoadThread() override { join(); }

 protected:
  void run() override {
    collection_.load();
    // Fires whether the load succeeded or not; it passes only the style id.
    VXCallbackRegistry::instance().invoke<VXParseStyleCompleteCallback>(
        kParseStyleCompleteSlot, static_cast<int>(collection_.styleId()));
  }

 private:
  StyleCollection& collection_;
};

// Starts from empty content, so queries that dereference content_ work before any load.
StyleCollection::StyleCollection() : content_(std::make_shared<const StyleContent>()) {}

StyleCollection::~StyleCollection() {
  // Joins a running load before the members it uses are destroyed.
  loadThread_.reset();
}

void StyleCollection::prepareLoad(uint32_t styleId, const std::string& folderPath,
                                  const std::string& filePath, uint32_t detailLevel,
                                  int32_t displayDensity) {
  // The paths are plain fields that the load thread reads, so set them while no load is running;
  // only the level and density are atomic.
  styleId_ = styleId;
  folderPath_ = folderPath;
  filePath_ = filePath;
  detailLevel_.store(detailLevel);
  displayDensity_.store(displayDensity);
}

void StyleCollection::setCallbackUserData(uint32_t flag) {
  requestFlag_.store(flag);
}

void StyleCollection::setLanguage(const std::string& code) {
  std::lock_guard lock(styleMutex_);
  language_ = code;
}

std::string StyleCollection::language() const {
  std::lock_guard lock(styleMutex_);
  return language_;
}

bool StyleCollection::readFile(std::string& text) const {
  // Only a regular file of a style's size is read: a folder or a device opens too, and
  // a pipe would block the load.
  const int descriptor = ::open(filePath_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  bool readable = descriptor >= 0;
  struct stat status {};
  if (readable) {
    readable = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
               static_cast<std::size_t>(status.st_size) <= DecodeLimits::kStyleFileBytes;
  }
  if (readable) {
    // Sized from the stat result. A file that shrinks before the read ends short and is refused,
    // and bytes added after the stat are not read.
    text.assign(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t count = ::read(descriptor, text.data() + done, text.size() - done);
      // Stops on end of file or on any error; the length check below then refuses a short read.
      if (count <= 0) {
        break;
      }
      done += static_cast<std::size_t>(count);
    }
    readable = done == text.size();
  }
  if (descriptor >= 0) {
    ::close(descriptor);
  }
  if (!readable) {
    engineLogError(EngineLogModule::Styler, "Failed to open style file %s", filePath_.c_str());
  }
  return readable;
}

bool StyleCollection::load() {
  std::string text;
  if (!readFile(text)) {
    engineLog(EngineLogModule::Core, "Cannot parse JSON style file!");
    return false;
  }
  return loadFromText(text);
}

bool StyleCollection::loadFromText(std::string_view text) {
  // The text ends at its first zero byte, as a C string would.
  const std::size_t end = text.find('\0');
  if (end != std::string_view::npos) {
    text = text.substr(0, end);
  }
  Json::Value root;
  Json::CharReaderBuilder builder;
  builder["collectComments"] = true;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  bool parsed = false;
  try {
    parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  } catch (const std::exception& error) {
    // The reader refuses nesting past its depth limit by throwing.
    errors = error.what();
  }
  // A parse failure is logged but does not return. The walk still runs on root as the reader left
  // it, and its result decides the outcome.
  if (!parsed) {
    engineLogError(EngineLogModule::Styler, "Failed to parse JSON configuration: %s",
                   errors.c_str());
    std::printf("%s \n", errors.c_str());
  }
  StyleWalker walker(detailLevel_.load(), displayDensity_.load());
  const std::shared_ptr<StyleContent> content = walker.run(root);
  std::string refusal = walker.budget().refusal();
  // Installs only when the walk built content and the file check passes against its image pixel
  // count. Otherwise the previously installed content stays.
  if (content != nullptr &&
      checkStyleFiles(*content, folderPath_, content->cost.imagePixels, refusal)) {
    install(content);
    return true;
  }
  engineLogError(EngineLogModule::Styler, "Style file %s refused: %s", filePath_.c_str(),
                 refusal.c_str());
  return false;
}

void StyleCollection::install(std::shared_ptr<const StyleContent> content) {
  std::lock_guard lock(styleMutex_);
  content_ = std::move(content);
}

bool StyleCollection::startLoadingThread() {
  // Joins any earlier load first, so two loads never run at once.
  waitForLoad();
  loadThread_ = std::make_unique<LoadThread>(*this);
  return loadThread_->start();
}

void StyleCollection::waitForLoad() {
  loadThread_.reset();
}

void StyleCollection::switchStyle() {
  // Installs empty content; snapshots already taken keep the old one.
  install(std::make_shared<const StyleContent>());
}

std::shared_ptr<const StyleContent> StyleCollection::snapshot() const {
  std::lock_guard lock(styleMutex_);
  return content_;
}

std::shared_ptr<const VXStyle> StyleCollection::findStyle(StyleMap map, uint16_t code,
                                                          uint16_t zoom) const {
  std::lock_guard lock(styleMutex_);
  return content_->find(map == StyleMap::AttributeStyles, code, zoom);
}

void StyleCollection::getStyles(StyleMap map, uint16_t code, std::vector<float>& widths,
                                int threeD) const {
  // Filled for every zoom first, so a zoom without an enabled, filled line reads 0.
  widths.assign(StyleContent::kZoomCount, 0.0f);
  std::lock_guard lock(styleMutex_);
  for (uint16_t zoom = 0; zoom < StyleContent::kZoomCount; ++zoom) {
    const auto record = content_->find(map == StyleMap::AttributeStyles, code, zoom);
    if (record == nullptr || !record->line.enabled || !record->line.fill) {
      continue;
    }
    float width = record->line.fillWidth;
    // In 3D the width is scaled by the zoom's factor, and a zoom with no factor gives 0. A
    // fillWidth of 4 with a factor of 1.5 gives 6.
    if (threeD == 1) {
      const auto factor = content_->zoomFactors3D.find(zoom);
      width *= factor == content_->zoomFactors3D.end() ? 0.0f : factor->second;
    }
    widths[zoom] = width;
  }
}

int32_t StyleCollection::getLevelCode(uint32_t level) const {
  std::lock_guard lock(styleMutex_);
  // Levels 1 and 2 share a code; level 0 and anything above 5 give 0.
  switch (level) {
    case 1:
    case 2:
      return 500;
    case 3:
      return 501;
    case 4:
      return 502;
    case 5:
      return 503;
    default:
      return 0;
  }
}

int32_t StyleCollection::languageFlag() const {
  const std::string code = language();
  // Each listed language code has its own power of two; any other code gives 1.
  if (code == "de") {
    return 2;
  }
  if (code == "fr") {
    return 4;
  }
  if (code == "it") {
    return 8;
  }
  if (code == "es") {
    return 16;
  }
  return 1;
}

int32_t StyleCollection::maxFunctionalClass(uint32_t detailLevel, uint32_t zoom) const {
  if (detailLevel >= StyleContent::kDetailLevelCount) {
    return 0;
  }
  std::lock_guard lock(styleMutex_);
  const std::vector<int32_t>& levels = content_->maxFC[detailLevel];
  if (levels.empty()) {
    return 0;
  }
  // Zooms past the end of the list reuse its last entry, so a list of 3 answers levels[2] for zoom
  // 7.
  return zoom < levels.size() ? levels[zoom] : levels.back();
}
