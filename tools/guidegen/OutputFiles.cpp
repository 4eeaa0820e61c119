/*
 * Helpers for generated files: writing bytes to disk, one fixed JSON layout, and HTTP date text.
 */
#include "tools/guidegen/OutputFiles.h"

#include <json/writer.h>

#include <ctime>
#include <fstream>
#include <stdexcept>

namespace guidegen {

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Truncates any old file. If opening failed, the stream is already in a failed state, so the
  // flush check below reports that as well.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

std::string jsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = " ";
  builder["emitUTF8"] = true;
  builder["precision"] = 7;
  builder["precisionType"] = "decimal";
  return Json::writeString(builder, value) + "\n";
}

std::string httpDate(std::int64_t secondsSince1970) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t time = static_cast<std::time_t>(secondsSince1970);
  std::tm parts{};
  // gmtime_r gives UTC fields. Example: 0 becomes "Thu, 01 Jan 1970 00:00:00 GMT".
  gmtime_r(&time, &parts);
  // 40 bytes holds the 29-character result plus its terminator.
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday],
                parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                parts.tm_min, parts.tm_sec);
  return text;
}

}  // namespace guidegen
