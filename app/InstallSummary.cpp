/*
 * Renders an InstallSummary two ways. The readable form is the recovery line followed by the run
 * block. The JSON form is a pretty-printed document holding the same fields, nested under
 * "recovery", "images" and "map", and written atomically to a file.
 */
#include "app/InstallSummary.h"

#include <iomanip>

#include "platform/json/JsonValue.h"
#include "platform/plist/FileIO.h"

void InstallSummary::print(std::ostream& out) const {
  printRecovery(out);
  printRun(out);
}

void InstallSummary::printRecovery(std::ostream& out) const {
  // The count comes first and each installed key follows on the same line.
  out << "Found at start: " << installedAtStart.size() << " installed";
  for (const auto& key : installedAtStart) {
    out << ' ' << key;
  }
  if (!interruptedCity.empty()) {
    out << "; interrupted run of " << interruptedCity << " at \"" << interruptedStep << '"';
  }
  out << '\n';
}

void InstallSummary::printRun(std::ostream& out) const {
  out << "City: " << city << "\nOutcome: " << outcome;
  // The code appears in parentheses only when it is nonzero.
  if (code != 0) {
    out << " (" << code << ')';
  }
  out << '\n';
  if (resumed) {
    out << "Resumed from: " << resumedFrom << '\n';
  }
  out << "Spots: " << spots << "\nImages: " << imagesPresent << " of " << imagesExpected
      << " present, " << imagesFailed << " failed\n";
  // The version is printed even when empty. An installed size of -1 marks it as unknown and leaves
  // the size clause out.
  out << "Map package: " << (mapCode.empty() ? "none" : mapCode) << ' ' << mapVersion;
  if (installedMapSize >= 0) {
    out << ", installed size " << installedMapSize << " bytes";
  }
  out << '\n';
  for (const auto& file : mapFiles) {
    out << "  " << file.name << ' ' << file.catalogSize << " bytes\n";
  }
  out << "HTML pages: " << htmlPages << '\n';
  // Times print with two fixed decimals. Only the float notation is reset afterwards; the
  // precision of 2 stays on the stream.
  out << std::fixed << std::setprecision(2) << "Total time: " << totalSeconds << " s\n";
  for (const auto& [stage, seconds] : stageSeconds) {
    out << "  " << stage << ": " << seconds << " s\n";
  }
  out.unsetf(std::ios::floatfield);
  for (const auto& title : firstSpotTitles) {
    out << "Spot: " << title << '\n';
  }
}

bool InstallSummary::writeJson(const std::filesystem::path& file) const {
  using platform::PlistArray;
  using platform::PlistDictionary;
  // Every count, whatever its unsigned or long type, is stored as a 64-bit integer.
  const auto integer = [](auto value) { return platform::PlistValue(static_cast<std::int64_t>(value)); };
  PlistDictionary recovery;
  PlistArray installed;
  for (const auto& key : installedAtStart) {
    installed.emplace_back(key);
  }
  recovery.emplace("installed", std::move(installed));
  // The interrupted keys appear only when recovery found an interrupted run.
  if (!interruptedCity.empty()) {
    recovery.emplace("interruptedCity", interruptedCity);
    recovery.emplace("interruptedStep", interruptedStep);
  }
  PlistDictionary root;
  root.emplace("recovery", std::move(recovery));
  root.emplace("city", city);
  root.emplace("outcome", outcome);
  root.emplace("code", integer(code));
  root.emplace("resumed", resumed);
  root.emplace("resumedFrom", resumedFrom);
  root.emplace("spots", integer(spots));
  PlistDictionary images;
  images.emplace("present", integer(imagesPresent));
  images.emplace("expected", integer(imagesExpected));
  images.emplace("failed", integer(imagesFailed));
  root.emplace("images", std::move(images));
  PlistDictionary map;
  map.emplace("code", mapCode);
  map.emplace("version", mapVersion);
  PlistArray files;
  for (const auto& entry : mapFiles) {
    PlistDictionary item;
    item.emplace("name", entry.name);
    item.emplace("catalogSize", integer(entry.catalogSize));
    files.emplace_back(std::move(item));
  }
  map.emplace("files", std::move(files));
  // An unknown installed size is written as -1.
  map.emplace("installedSize", integer(installedMapSize));
  root.emplace("map", std::move(map));
  root.emplace("htmlPages", integer(htmlPages));
  root.emplace("totalSeconds", totalSeconds);
  PlistDictionary stages;
  for (const auto& [stage, seconds] : stageSeconds) {
    // A repeated stage name keeps only its last duration in the JSON, whereas the printed form
    // lists every entry.
    stages.insert_or_assign(stage, seconds);
  }
  root.emplace("stageSeconds", std::move(stages));
  PlistArray titles;
  for (const auto& title : firstSpotTitles) {
    titles.emplace_back(title);
  }
  root.emplace("firstSpotTitles", std::move(titles));
  const auto text = platform::serializePrettyJson(platform::PlistValue(std::move(root)));
  // Returns false when serialization or the atomic write fails; the file ends with a newline.
  return text && platform::writeFileAtomically(file, *text + "\n", 0644);
}
