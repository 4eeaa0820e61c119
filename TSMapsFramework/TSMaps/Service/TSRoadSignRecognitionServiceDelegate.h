#pragma once

// Receives the reports of a road-sign recognition run. No recognition runs in this system,
// so no report is defined yet.
class TSRoadSignRecognitionServiceDelegate {
 public:
  virtual ~TSRoadSignRecognitionServiceDelegate() = default;
};
