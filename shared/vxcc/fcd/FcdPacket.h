#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "shared/vxcc/fcd/FcdRecords.h"
#include "shared/vxcc/state/VXInitParameters.h"

// One chunk of a recorded trip in its upload form. Built in FcdPacket.cpp, sent in
// FcdPacketUpload.cpp, cached and merged in FcdPacketFile.cpp.
class FcdPacket {
 public:
  // A cache file above this is refused unread, and a merge that would grow a packet's
  // file past it is refused.
  static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

  // The packet of one chunk: its uri, init_trip.json for chunk 0 and the texts of the
  // samples. Samples that are not finite numbers are left out of the texts.
  static std::shared_ptr<FcdPacket> build(const FcdTrip& trip, int32_t chunkId,
                                          bool roadSignActive,
                                          const VXFcdInitParams& parameters,
                                          const FcdCollectedData& data);
  // serverUrl + "/fcdCollector/collect/json/1.0/" + language + "/" + pathSuffix + "?" + query.
  static std::string uriFor(const VXFcdInitParams& parameters, const std::string& tripId,
                            int32_t chunkId);
  // The trip description, as jsoncpp's styled writer writes it.
  static std::string initTripJson(const FcdTrip& trip, bool roadSignActive,
                                  const VXFcdInitParams& parameters);
  // "UNKNOWN" … "LANDSCAPE_LEFT" for 0 to 4, empty otherwise.
  static std::string orientationName(int32_t orientation);

  // Posts the packet as one multipart request; true only when the server answered 200.
  // A packet without positions is never posted.
  bool send();

  // Writes the tagged cache file through a temporary file renamed into place: false, and
  // no file left, when it cannot be written completely.
  bool writeToFile(const std::string& path) const;
  // The packet of a cache file with a fresh uri, or null when the file is missing, empty,
  // above kMaxFileBytes or unreadable.
  static std::shared_ptr<FcdPacket> readFromFile(const std::string& tripId, int32_t chunkId,
                                                 const VXFcdInitParams& parameters,
                                                 const std::string& path);
  // Merges a later packet of the same trip behind this one; false, with this packet
  // unchanged, when the merged packet would exceed kMaxFileBytes.
  bool append(const FcdPacket& source);
  // The size the cache file of this packet takes.
  std::size_t fileBytes() const;

  std::string uri;
  std::string initTrip;
  std::string positions;
  std::string accelerations;
  std::string signs;
  std::string images;
};
