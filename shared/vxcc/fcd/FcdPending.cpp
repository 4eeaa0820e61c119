// TEMPORARY: empty bodies of the operations not built yet, so everything links. Each is
// deleted here in the commit that builds it; the last one deletes this file.
#include <utility>

#include "shared/vxcc/fcd/FcdCacheIndex.h"
#include "shared/vxcc/fcd/FcdChunkCut.h"
#include "shared/vxcc/fcd/FcdCollector.h"
#include "shared/vxcc/fcd/FcdPacket.h"
#include "shared/vxcc/fcd/FcdRecorder.h"
#include "shared/vxcc/fcd/FcdSeams.h"
#include "shared/vxcc/fcd/TripPrivacyFilter.h"
#include "shared/vxcc/fcd/VXFcd.h"

// ---- packet: FcdPacket.cpp, FcdPacketUpload.cpp, FcdPacketFile.cpp
std::shared_ptr<FcdPacket> FcdPacket::build(const FcdTrip&, int32_t, bool,
                                            const VXFcdInitParams&, const FcdCollectedData&) {
  // The packet has every string empty, whatever the arguments are.
  return std::make_shared<FcdPacket>();
}
std::string FcdPacket::uriFor(const VXFcdInitParams&, const std::string&, int32_t) {
  return {};
}
std::string FcdPacket::initTripJson(const FcdTrip&, bool, const VXFcdInitParams&) {
  return {};
}
std::string FcdPacket::orientationName(int32_t) {
  return {};
}
// Always false, so every send made through these bodies counts as failed.
bool FcdPacket::send() {
  return false;
}
// Writes no file and reports failure, so a caller takes the packet as not cached.
bool FcdPacket::writeToFile(const std::string&) const {
  return false;
}
std::shared_ptr<FcdPacket> FcdPacket::readFromFile(const std::string&, int32_t,
                                                   const VXFcdInitParams&,
                                                   const std::string&) {
  // Returns null for every file, which callers treat as unreadable.
  return nullptr;
}
// Always refuses the merge and leaves this packet unchanged.
bool FcdPacket::append(const FcdPacket&) {
  return false;
}
std::size_t FcdPacket::fileBytes() const {
  return 0;
}

// ---- recorder: FcdRecorder.cpp, FcdCacheIndex.cpp
FcdCacheIndex FcdCacheIndex::read(const std::string&) {
  return {};
}
bool FcdCacheIndex::write(const std::string&) const {
  return false;
}
std::size_t FcdCacheIndex::tripCount() const {
  return 0;
}
bool isFcdCacheFileName(std::string_view) {
  return false;
}
bool removeFcdCacheFile(const std::string&, const std::string&) {
  return false;
}
// Stores the parameters unchanged and sets up no cache folder.
FcdRecorder::FcdRecorder(const VXFcdInitParams& parameters, FcdSeams seams)
    : seams_(std::move(seams)), parameters_(parameters) {}
void FcdRecorder::initCache() {}
void FcdRecorder::sendCachedData(const std::string&) {}
void FcdRecorder::sendCollectedData(const FcdTrip&, const FcdCollectedData&) {}
void FcdRecorder::makeTripId(std::string&, std::string&) {}
// The online flag is read and written only under mutex_, the same as the parameter setters below.
void FcdRecorder::setOnline(bool online) {
  std::lock_guard guard(mutex_);
  online_ = online;
}
bool FcdRecorder::online() {
  std::lock_guard guard(mutex_);
  return online_;
}
void FcdRecorder::setServerUrl(const std::string& url) {
  std::lock_guard guard(mutex_);
  parameters_.serverUrl = url;
}
void FcdRecorder::setDeviceOrientation(int32_t orientation) {
  std::lock_guard guard(mutex_);
  parameters_.device.orientation = orientation;
}
// Returns a copy made under the lock, so the caller never holds a reference into the shared
// parameters.
VXFcdInitParams FcdRecorder::parameters() {
  std::lock_guard guard(mutex_);
  return parameters_;
}
// False for any url, so any address check that uses it never passes.
bool fcdUrlHasHost(const std::string&) {
  return false;
}

// ---- flat: VXFcd.cpp
void VXFcd_UseSeams(FcdSeams, std::chrono::milliseconds) {}
int fcdMatcherHook() {
  return 0;
}
