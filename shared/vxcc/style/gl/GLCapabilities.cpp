/*
 * Keeps process-wide flags for optional driver extensions and drawing features. checkGLExtensions
 * matches each table entry as a whole blank-separated name in the driver's extension string. For
 * the multisample entry it also resolves the two entry points and keeps the flag only if both
 * resolve. setGLFeatures stores bytes chosen by the caller. extension and feature return 0 for an
 * index outside their enum. The flags use relaxed atomics: each byte is read whole, but no
 * ordering with other data is implied.
 */
#include "shared/vxcc/style/gl/GLCapabilities.h"

#include <cstring>
#include <string_view>

#include "shared/vxcc/base/log/EngineLog.h"

namespace {

// "supported" marks a slot that is not checked and always usable.
constexpr const char* kAlwaysUsable = "supported";
// Indexed by GLExtension, so the entries must stay in the enum's order; the array size is tied to
// kGLExtensionCount.
constexpr std::array<const char*, kGLExtensionCount> kExtensionTable = {
    kAlwaysUsable,
    kAlwaysUsable,
    "GL_APPLE_framebuffer_multisample",
    "GL_EXT_shader_framebuffer_fetch",
    kAlwaysUsable,
    "GL_OES_texture_float",
};
// Log names in GLFeature order, indexed like features_.
constexpr std::array<const char*, kGLFeatureCount> kFeatureNames = {"DashLine", "CustomBlend"};

// Whole blank-separated names only: "GL_OES_texture_float_linear" alone does not offer
// "GL_OES_texture_float".
bool namesExtension(std::string_view list, std::string_view name) {
  // Walks the tokens between blanks: for "A B" it compares "A", then "B". Consecutive blanks yield
  // empty tokens.
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(' ', start);
    if (end == std::string_view::npos) {
      end = list.size();
    }
    if (list.substr(start, end - start) == name) {
      return true;
    }
    // Skips the blank. After the last token `end` equals size, so `start` passes the end and the
    // loop stops.
    start = end + 1;
  }
  return false;
}

}  // namespace

GLCapabilities& GLCapabilities::instance() {
  // Created once with thread-safe static initialisation and never deleted, so the reference stays
  // valid during static destruction.
  static GLCapabilities* const capabilities = new GLCapabilities();
  return *capabilities;
}

GLCapabilities::GLCapabilities(const GLDriverInfo& driver) : driver_(&driver) {}

int GLCapabilities::checkGLExtensions() {
  const char* list = driver_->extensions();
  if (list == nullptr) {
    // Returning here leaves every flag at its previous value, which is 0 before the first scan.
    engineLogError(EngineLogModule::MapRenderer, "glGetString(GL_EXTENSIONS) is null!");
    return 0;
  }
  for (int index = 0; index < kGLExtensionCount; ++index) {
    const char* entry = kExtensionTable[static_cast<std::size_t>(index)];
    uint8_t usable = 1;
    // Compared by content, so any entry spelled "supported" is usable without a lookup.
    if (std::strcmp(entry, kAlwaysUsable) != 0) {
      usable = namesExtension(list, entry) ? 1 : 0;
    }
    // resolve() is reached only after the name has been found, because drivers return stubs for
    // any name. A partial resolution turns the flag off.
    if (usable != 0 && index == eExtFramebufferMultisample) {
      multisample_ = MultisampleEntryPoints::resolve();
      usable = multisample_.complete() ? 1 : 0;
    }
    // Every slot is written, so a rescan also clears a flag the driver no longer offers.
    extensions_[static_cast<std::size_t>(index)].store(usable, std::memory_order_relaxed);
    if (usable == 0) {
      engineLogError(EngineLogModule::MapRenderer, "GL extension: %s is not supported!\n", entry);
    }
  }
  return 1;
}

// All bytes are stored before any missing feature is logged.
void GLCapabilities::setGLFeatures(const uint8_t features[kGLFeatureCount]) {
  for (int index = 0; index < kGLFeatureCount; ++index) {
    features_[static_cast<std::size_t>(index)].store(features[index], std::memory_order_relaxed);
  }
  for (int index = 0; index < kGLFeatureCount; ++index) {
    if (features[index] == 0) {
      engineLog(EngineLogModule::MapRenderer, "GL Feature: %s is not supported!",
                kFeatureNames[static_cast<std::size_t>(index)]);
    }
  }
}

uint8_t GLCapabilities::extension(int index) const {
  // Out-of-range indexes answer 0 rather than reading past the array.
  if (index < 0 || index >= kGLExtensionCount) {
    return 0;
  }
  return extensions_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

uint8_t GLCapabilities::feature(int index) const {
  if (index < 0 || index >= kGLFeatureCount) {
    return 0;
  }
  return features_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

// Asks the driver afresh on each call instead of using the stored flags, so it works for names
// that are not in the table.
bool GLCapabilities::offers(const char* name) const {
  const char* list = driver_->extensions();
  return list != nullptr && namesExtension(list, name);
}
