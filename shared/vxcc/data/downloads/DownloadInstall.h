#pragma once

#include <string>

#include "shared/vxcc/data/downloads/DownloadRequest.h"

// Turns a finished transfer into the installed file: a ".gz" answer is gunzipped, a
// tile is re-packed into the stored form the disk cache keeps (flag 0 and the raw body),
// and the result is moved onto the local path. A body that does not unpack within the
// limits of DecodeLimits is no file: the temporary file is deleted and false returned.
bool installDownload(const DownloadRequest& request, const std::string& temporaryPath,
                     const std::string& localPath);
