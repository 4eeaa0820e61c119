#pragma once

#include <cstdint>

// The state of one unit of a grouped download, and the overall state of a grouped download.
enum TSTDownloadItemState : std::int32_t {
  // Cancelled, timed out, or its background time was ended by the system.
  TSTDownloadItemStateCancelled = -1,
  TSTDownloadItemStateWaiting = 0,
  TSTDownloadItemStatePaused = 1,
  TSTDownloadItemStateDownloading = 2,
  TSTDownloadItemStateUnzipping = 3,
  // The grouped download saves or removes its item (grouped downloads only).
  TSTDownloadItemStateFinishing = 4,
  // Finished, with success or failure.
  TSTDownloadItemStateFinished = 5,
};
