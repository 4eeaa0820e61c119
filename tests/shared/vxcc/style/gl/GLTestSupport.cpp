/*
 * Helpers for the GL layer's tests: shader files copied out of the source tree, a GL thread, the
 * engine log filed to a folder and read back, a driver whose answers can be replaced, and a
 * framebuffer to draw into and read. The log readers split "MapRenderer.appLog" into records and
 * take each record's message after the time; rendererLogErrors keeps only records whose prefix is
 * "ERROR\t". DrawTarget and useFrameBlending issue GL calls directly, so they must run on the
 * thread whose context is current. expectCompleteFramebuffer instead hands its calls to the GL
 * thread itself.
 */
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/gl/PixelReadback.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

std::string bundleShaderFolder() {
  // Without YPK_SOURCE_DIR the path is relative to the working directory.
  const char* source = std::getenv("YPK_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/TSMaps.bundle/MapResources/Shaders/";
}

const std::vector<std::string>& shaderFileNames() {
  // Built once on the first call. The reference stays valid for the rest of the process.
  static const std::vector<std::string> names = {
      "fixedPipeline.vert", "fixedPipeline.frag", "fxaa.vert",        "fxaa.frag",
      "line.vert",          "lineHelpers.frag",   "solidLine.frag",   "dashLine.frag",
      "solidLineSquare.vert", "solidLineSquare.frag", "lineCap.vert", "lineCap.frag"};
  return names;
}

void copyShaderFolder(const std::string& folder) {
  // create_directories also makes missing parents and does nothing if the folder exists. `folder`
  // must end in "/" because names are appended to it directly.
  std::filesystem::create_directories(folder);
  for (const std::string& name : shaderFileNames()) {
    writeWholeFile(folder + name, readWholeFile(bundleShaderFolder() + name));
  }
}

std::unique_ptr<platform::GLThread> startGLThread() {
  auto started = platform::GLThread::start();
  EXPECT_TRUE(started.ok()) << started.error();
  return started.ok() ? std::move(started).value() : nullptr;
}

void captureEngineLog(const std::string& folder) {
  EngineLog& log = EngineLog::instance();
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setLevelSwitches(true, true, true);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Styler), true);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::MapRenderer), true);
  log.setLogFolder(folder, 0);
}

namespace {

// A file line is "t<thread>\t<prefix>\t<time>\t<message>\n"; an error's prefix is "ERROR\t".
// Messages may hold line feeds of their own: a record runs until the next "t<digits>\t".
std::vector<std::string> records(const std::string& folder) {
  std::string text = readWholeFile(folder + "/MapRenderer.appLog");
  // Every line ends in a line feed of the file format.
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    // The search starts past the record's first character. It runs until it finds "\nt" followed
    // by at least one digit and then a tab.
    std::size_t next = start + 1;
    while (true) {
      next = text.find("\nt", next);
      if (next == std::string::npos) {
        break;
      }
      std::size_t digits = next + 2;
      while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        ++digits;
      }
      // Example: in "t1\t\t5\tsee\nthe map\nt2\t…", the "\nt" before "he map" has no digits and is
      // skipped, so the first record runs up to "\nt2\t".
      if (digits > next + 2 && digits < text.size() && text[digits] == '\t') {
        break;
      }
      ++next;
    }
    const std::size_t end = next == std::string::npos ? text.size() : next;
    result.push_back(text.substr(start, end - start));
    // With no later boundary the record runs to the end of the text. Otherwise the line feed is
    // left out and the next record starts just past it.
    start = end == text.size() ? end : end + 1;
  }
  return result;
}

std::string messageOf(const std::string& record) {
  // Skip the thread, the prefix (one or two fields) and the time.
  std::size_t position = record.find('\t');
  // A record with no tab is returned whole, as is one whose time has no closing tab.
  if (position == std::string::npos) {
    return record;
  }
  ++position;
  // The prefix, "ERROR\t" or "\t", then the tab before the time.
  position += record.compare(position, 6, "ERROR\t") == 0 ? 6 : 1;
  ++position;
  const std::size_t time = record.find('\t', position);
  return time == std::string::npos ? record : record.substr(time + 1);
}

}  // namespace

std::vector<std::string> rendererLogMessages(const std::string& folder) {
  std::vector<std::string> messages;
  for (const std::string& record : records(folder)) {
    messages.push_back(messageOf(record));
  }
  return messages;
}

std::vector<std::string> rendererLogErrors(const std::string& folder) {
  std::vector<std::string> errors;
  for (const std::string& record : records(folder)) {
    const std::size_t tab = record.find('\t');
    // compare at tab + 1 returns 0 only when "ERROR\t" starts the prefix field. A message that
    // merely contains ERROR does not count.
    if (tab != std::string::npos && record.compare(tab + 1, 6, "ERROR\t") == 0) {
      errors.push_back(messageOf(record));
    }
  }
  return errors;
}

// Counts lines containing the text at least once, not the number of occurrences.
int countContaining(const std::vector<std::string>& lines, const std::string& text) {
  int count = 0;
  for (const std::string& line : lines) {
    count += line.find(text) != std::string::npos ? 1 : 0;
  }
  return count;
}

const char* DriverStandIn::extensions() const {
  if (nullExtensions) {
    return nullptr;
  }
  std::string list;
  // nullExtensions comes first, then a full replacement, then the real list with names removed and
  // added. Example: real "A B C", removedExtensions {"B"} and addedExtensions {"D"} give "A C D ",
  // each name followed by a space.
  if (replaceExtensions) {
    list = extensionList;
  } else {
    // A null real list is read as empty.
    const char* real = GLDriverInfo::extensions();
    std::istringstream words(real != nullptr ? real : "");
    std::string word;
    while (words >> word) {
      bool removed = false;
      for (const std::string& name : removedExtensions) {
        removed = removed || name == word;
      }
      if (!removed) {
        list += word + " ";
      }
    }
    for (const std::string& name : addedExtensions) {
      list += name + " ";
    }
  }
  // The list is kept in composed_ so the returned pointer outlives the call. The next extensions()
  // call on the same object replaces it.
  composed_ = list;
  return composed_.c_str();
}

const char* DriverStandIn::renderer() const {
  if (nullRenderer) {
    return nullptr;
  }
  // The replacement pointer stays valid while rendererText is unchanged.
  return replaceRenderer ? rendererText.c_str() : GLDriverInfo::renderer();
}

int DriverStandIn::maxFragmentUniformVectors() const {
  // Any negative setting, not only -1, defers to the real driver; the same holds for samples and
  // texture size.
  return fragmentUniformVectors >= 0 ? fragmentUniformVectors
                                     : GLDriverInfo::maxFragmentUniformVectors();
}

int DriverStandIn::maxSamples() const {
  return samples >= 0 ? samples : GLDriverInfo::maxSamples();
}

int DriverStandIn::maxTextureSize() const {
  return textureSize >= 0 ? textureSize : GLDriverInfo::maxTextureSize();
}

void useFrameBlending() {
  glDisable(GL_DITHER);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // Colour blends as source × alpha + destination × (1 − alpha), while alpha adds source and
  // destination. A half-transparent draw over an opaque pixel sums alpha to 1.5, which an
  // unsigned-byte target stores as 255.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
}

DrawTarget::DrawTarget(int width, int height, RGBA clearColour) : width_(width), height_(height) {
  // The colour texture is unsigned-byte RGBA. The framebuffer is bound right after, so the
  // viewport, blending and clear below apply to it.
  setupFramebuffer(framebuffer_, width, height, TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
                   0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.framebuffer);
  glViewport(0, 0, width, height);
  useFrameBlending();
  clear(clearColour);
}

DrawTarget::~DrawTarget() {
  // Returns drawing to the default framebuffer before the framebuffer and its colour texture are
  // deleted.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer_.framebuffer);
  glDeleteTextures(1, &framebuffer_.colourTexture);
}

void DrawTarget::clear(RGBA colour) {
  // Bytes map to 0–1 by dividing by 255: 255 gives 1.0 and 128 about 0.502.
  glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

platform::RGBAImage DrawTarget::read() const {
  // Binds first, since another framebuffer may have been bound since construction. A failed read
  // counts as a test failure and returns an empty image.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.framebuffer);
  auto image = platform::readPixels(0, 0, width_, height_);
  EXPECT_TRUE(image.ok()) << image.error();
  return image.ok() ? std::move(image).value() : platform::RGBAImage{};
}

void expectCompleteFramebuffer(platform::GLThread& gl, const OffscreenFramebuffer& framebuffer,
                               int width, int height) {
  EXPECT_EQ(framebuffer.width, width);
  EXPECT_EQ(framebuffer.height, height);
  EXPECT_EQ(framebuffer.samples, 0);
  // The bind, check and unbind all run on the GL thread, and the unbind leaves that thread on the
  // default framebuffer.
  const GLenum status = gl.run([&] {
                            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.framebuffer);
                            const GLenum answer = glCheckFramebufferStatus(GL_FRAMEBUFFER);
                            glBindFramebuffer(GL_FRAMEBUFFER, 0);
                            return answer;
                          }).value();
  EXPECT_EQ(status, static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

RGBA pixelAt(const platform::RGBAImage& image, int x, int y) {
  // GL's y counts up from the bottom while the image rows run top-down, so y maps to row height −
  // 1 − y. With a height of 4, y 0 reads row 3.
  return image.pixel(x, image.height - 1 - y);
}
