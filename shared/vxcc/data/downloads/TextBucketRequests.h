#pragma once

#include <cstdint>
#include <string>

class TileDownloader;

// "<version>/cache/<bucket>.tstext": the name a text bucket is downloaded and queued under.
std::string textBucketDownloadName(uint32_t version, uint32_t bucket);

// Asks for a text bucket found neither in a package nor in the disk cache, when
// downloading is possible now; merged with a request of the same bucket already queued.
void downloadTextBucket(TileDownloader& downloader, uint32_t version, uint32_t bucket,
                        uint8_t components);
