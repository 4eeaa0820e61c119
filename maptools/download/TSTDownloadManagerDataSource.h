#pragma once

// Asked by the download manager before downloads start.
class TSTDownloadManagerDataSource {
 public:
  virtual ~TSTDownloadManagerDataSource() = default;
  // YES holds downloads back.
  virtual bool isOnBoardMode() const { return false; }
};
