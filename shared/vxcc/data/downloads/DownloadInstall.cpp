#include "shared/vxcc/data/downloads/DownloadInstall.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/codecs/GzipUnpack.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/http/usage/UsageReporter.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/streams/CappedSink.h"
#include "shared/vxcc/base/streams/FileStream.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"

namespace {

constexpr const char* kUnpackSuffix = ".unpack";
constexpr uint32_t kRoadTileKind = 1;
constexpr uint32_t kLastDecodedTileKind = 2;
constexpr uint8_t kStoredRaw = 0;
constexpr uint8_t kStoredLzma = 1;
constexpr std::size_t kChunkBytes = 64 * 1024;

// Streams the file through gunzip into a sibling file, so a bomb costs disk up to the
// meta limit rather than memory; the result then takes the file's place.
bool gunzipInPlace(const std::string& path) {
  FILE* packed = std::fopen(path.c_str(), "rb");
  if (packed == nullptr) {
    return false;
  }
  const std::string unpackedPath = path + kUnpackSuffix;
  FileStream unpacked;
  if (!unpacked.open(unpackedPath.c_str(), "wb")) {
    std::fclose(packed);
    return false;
  }
  CappedSink capped(unpacked, DecodeLimits::kMetaFileBytes);
  gzipUnpack unpacker(capped);
  std::vector<uint8_t> chunk(kChunkBytes);
  bool ok = true;
  std::size_t got = 0;
  while (ok && (got = std::fread(chunk.data(), 1, chunk.size(), packed)) > 0) {
    ok = unpacker.consume(chunk.data(), got);
  }
  ok = std::ferror(packed) == 0 && ok;
  std::fclose(packed);
  ok = unpacker.close() && ok;
  ok = unpacked.close() && ok;
  ok = ok && !capped.overLimit() && capped.bytesPassed() > 0;
  if (!ok || !moveFile(unpackedPath, path)) {
    unlink(unpackedPath.c_str());
    return false;
  }
  return true;
}

// Rewrites a downloaded tile as flag 0 and its raw body. Road tiles arrive in the stored
// form already (flag 0 raw, else LZMA); place and shape tiles are bare LZMA containers.
bool repackTile(const std::string& path, uint32_t tileKind) {
  const int64_t size = fileSize(path);
  if (size <= 0 || static_cast<uint64_t>(size) > DecodeLimits::kTileBucketBytes + 1) {
    return false;
  }
  std::vector<uint8_t> stored;
  if (!readWholeFile(path, stored)) {
    return false;
  }
  if (tileKind != kRoadTileKind) {
    stored.insert(stored.begin(), kStoredLzma);
  }
  MemoryStream body(kChunkBytes);
  if (!decodeStoredTile(stored.data(), stored.size(), body)) {
    return false;
  }
  if (stored.front() == kStoredRaw) {
    return true;
  }
  FileStream output;
  if (!output.open(path.c_str(), "wb")) {
    return false;
  }
  const bool written = output.consume(&kStoredRaw, 1) &&
                       (body.size() == 0 || output.consume(body.start(), body.size()));
  return output.close() && written;
}

}  // namespace

bool installDownload(const DownloadRequest& request, const std::string& temporaryPath,
                     const std::string& localPath) {
  bool usable = request.gzip == 0 || gunzipInPlace(temporaryPath);
  if (usable && request.kind == kDownloadTile) {
    UsageReporter::instance().start();
    const uint32_t tileKind = request.tileKey & 3;
    // Keys of kind 3 name files the engine does not decode; they are kept as received.
    usable = tileKind > kLastDecodedTileKind || repackTile(temporaryPath, tileKind);
  }
  if (usable && moveFile(temporaryPath, localPath)) {
    return true;
  }
  unlink(temporaryPath.c_str());
  engineLogError(EngineLogModule::HttpManager, "downloaded file does not unpack: %s",
                 request.name.c_str());
  return false;
}
