/*
 * Builds the named pages returned by hostilePages and the JPEG files one of them refers to. Each
 * page comes from a small generator: a piece repeated many times, a style sheet of many class
 * rules spread across many elements, or pairs of picture tags whose queries differ. The expected
 * outcome travels with each page, so a test can compare it with the view's report.
 */
#include "tests/platform/ui/web/HostilePages.h"

#include <fstream>

#include "tests/platform/image/JPEGMaker.h"

namespace platform::testing {

namespace {

std::string repeated(const std::string& piece, int times) {
  std::string text;
  // Reserves the final size up front; zero repetitions give an empty string.
  text.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

std::string rulesOverElements(int rules, int elements) {
  std::string html = "<style>";
  for (int i = 0; i < rules; ++i) {
    // Class cN gets colour number 100000 + N, which is six digits for every N used here.
    html += ".c" + std::to_string(i) + " { color: #" + std::to_string(100000 + i) + "; }\n";
  }
  html += "</style>";
  for (int i = 0; i < elements; ++i) {
    // Elements cycle through the classes: with 20000 rules and 50000 elements, c0 is used three
    // times.
    html += "<p class=\"c" + std::to_string(i % rules) + "\">x</p>";
  }
  return html;
}

std::string pictureReferences() {
  std::string html;
  for (int i = 0; i < 20; ++i) {
    // The same two files each time; the query number makes twenty distinct addresses per file.
    html += "<img src=\"big.jpg?" + std::to_string(i) + "\"><img src=\"small.jpg?" + std::to_string(i) + "\">";
  }
  return html;
}

}  // namespace

std::vector<HostilePage> hostilePages() {
  return {
      {"colspan table", "<table>" + repeated("<tr><td colspan=1000000>x</td></tr>", 200) + "</table>",
       WebPageOutcome::Truncated},
      {"unmatched end tags", repeated("<div></b>", 30000), WebPageOutcome::Truncated},
      {"implicitly nested rt", repeated("<rt>", 25000), WebPageOutcome::Truncated},
      {"rules over elements", rulesOverElements(20000, 50000), WebPageOutcome::PlainText},
      {"one picture, many queries", pictureReferences(), WebPageOutcome::Whole},
  };
}

void writeHostilePictures(const std::filesystem::path& folder) {
  // Every pixel is the same grey, 128.
  const auto grey = [](int, int, int) { return std::uint8_t{128}; };
  const JPEGOptions greyscale{JCS_GRAYSCALE, 1, false};
  // The temporary stream writes its data and closes at the end of each statement.
  std::ofstream(folder / "big.jpg", std::ios::binary) << makeJPEG(8192, 4096, greyscale, grey);
  std::ofstream(folder / "small.jpg", std::ios::binary)
      << makeJPEG(kSmallPictureSide, kSmallPictureSide, greyscale, grey);
}

}  // namespace platform::testing
