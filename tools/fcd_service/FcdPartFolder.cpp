/*
 * Maps an upload packet to files on disk. The trip id is escaped into one folder name, the chunk
 * id becomes a subfolder, and each part gets a file name. A part keeps its own file name only if
 * the name is a known one that has not appeared earlier in the packet.
 */
#include "tools/fcd_service/FcdPartFolder.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

namespace standin {
namespace {

// Every byte can expand to three characters, so an id of 67 escaped bytes (201 characters) is
// refused.
constexpr std::size_t kLongestFolderName = 200;
constexpr std::array<std::string_view, 5> kPartFileNames = {
    "init_trip.json", "positions.txt", "accelerations.txt", "signs.txt", "images.bin"};

bool keptInFolderName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-_.:+#").find(c) != std::string_view::npos;
}

}  // namespace

std::string fcdTripFolderName(const std::string& tripId) {
  if (tripId.empty()) {
    return "%";
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (std::size_t i = 0; i < tripId.size(); ++i) {
    const char c = tripId[i];
    // A '.' is kept everywhere except as the first character: ".." becomes "%2E.".
    if (keptInFolderName(c) && !(i == 0 && c == '.')) {
      name += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      name += '%';
      // The high nibble is written first: '/' (0x2F) becomes "%2F".
      name += kHex[byte >> 4];
      name += kHex[byte & 0xF];
    }
    if (name.size() > kLongestFolderName) {
      return {};
    }
  }
  return name;
}

std::string fcdPartFileName(const FcdReceivedPacket& packet, std::size_t index) {
  const std::string& given = packet.parts[index].fileName;
  const bool known =
      std::find(kPartFileNames.begin(), kPartFileNames.end(), given) != kPartFileNames.end();
  bool first = true;
  for (std::size_t i = 0; i < index; ++i) {
    // first stays true only if no earlier part carries the same name. A second "positions.txt" at
    // index 3 is therefore written as "part-3".
    first = first && packet.parts[i].fileName != given;
  }
  return known && first ? given : "part-" + std::to_string(index);
}

bool writeFcdPacketParts(const std::filesystem::path& out, const FcdReceivedPacket& packet) {
  const std::string trip = fcdTripFolderName(packet.tripId);
  if (trip.empty()) {
    return false;
  }
  const std::filesystem::path folder = out / trip / std::to_string(packet.chunkId);
  std::error_code error;
  // This overload reports failure through error instead of throwing.
  std::filesystem::create_directories(folder, error);
  if (error) {
    return false;
  }
  bool written = true;
  for (std::size_t i = 0; i < packet.parts.size(); ++i) {
    // trunc overwrites the file of an earlier packet with the same trip and chunk.
    std::ofstream file(folder / fcdPartFileName(packet, i), std::ios::binary | std::ios::trunc);
    file.write(packet.parts[i].data.data(),
               static_cast<std::streamsize>(packet.parts[i].data.size()));
    // Later parts are still written after one fails, but the result stays false.
    written = written && file.good();
  }
  return written;
}

}  // namespace standin
