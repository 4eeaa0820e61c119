#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/vxcc/base/http/HttpPost.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/text/AppendFormatted.h"
#include "shared/vxcc/fcd/FcdPacket.h"

namespace {

constexpr int kAccepted = 200;

// The time column (the fourth) of the last positions line; 0 when that line has fewer
// columns.
double lastPositionTime(std::string_view positions) {
  if (!positions.empty() && positions.back() == '\n') {
    positions.remove_suffix(1);
  }
  const std::size_t lineStart = positions.rfind('\n');
  std::string_view line =
      lineStart == std::string_view::npos ? positions : positions.substr(lineStart + 1);
  for (int column = 0; column < 3; ++column) {
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos) {
      return 0.0;
    }
    line.remove_prefix(bar + 1);
  }
  const std::string column(line.substr(0, line.find('|')));
  return std::strtod(column.c_str(), nullptr);
}

}  // namespace

bool FcdPacket::send() {
  engineLog(EngineLogModule::Fcd, "Sending packet with URI %s", uri.c_str());
  if (positions.empty()) {
    engineLog(EngineLogModule::Fcd, "No positions to send");
    return false;
  }
  tessara::HTTP::HttpPost post(true, tessara::HTTP::HttpPost::kMultipart, "abrakadabra");
  post.addPart("application/json", "init trip JSON", "init_trip.json", initTrip.data(),
               initTrip.size());
  post.addPart("application/octet-stream", "positions", "positions.txt", positions.data(),
               positions.size());
  // The service takes signs only with an accelerations part beside them; a single zero
  // line at the time of the last position stands in for missing samples.
  if (!signs.empty() && accelerations.empty()) {
    accelerations = "0|0|0|0|0|0|";
    appendFormatted(accelerations, "%f\n", lastPositionTime(positions));
  }
  if (!accelerations.empty()) {
    post.addPart("application/octet-stream", "accelerations", "accelerations.txt",
                 accelerations.data(), accelerations.size());
  }
  if (!signs.empty()) {
    post.addPart("application/json", "signs", "signs.txt", signs.data(), signs.size());
    images.push_back('\n');
    post.addPart("application/octet-stream", "images", "images.bin", images.data(),
                 images.size());
    images.pop_back();
  }
  // The post goes out only while the engine is online and succeeds only on a 200 answer;
  // it keeps the status of a failed answer alone.
  const bool result = post.send(uri);
  const int responseCode = result ? kAccepted : post.status;
  engineLog(EngineLogModule::Fcd, "Result = %s, response code = %d", result ? "TRUE" : "FALSE",
            responseCode);
  return result;
}
