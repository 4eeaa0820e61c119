#pragma once

#include <atomic>
#include <memory>

#include "TSMapsFramework/TSMaps/Service/TSRoadSignRecognitionServiceDelegate.h"
#include "TSMapsFramework/TSMaps/Service/TSRoadSignRecognitionSettings.h"

namespace platform {
class CaptureConnection;
class CaptureSession;
class MotionManager;
class VideoPreviewLayer;
class View;
}  // namespace platform

// Holds the objects of one road-sign recognition run: its settings, the view showing the
// camera picture, the camera session and connection, the preview layer, the motion sensors,
// and the run's counters. A container only: it recognises nothing, and nothing in the kit
// makes or uses one. Every property is stored as given; numbers start at 0 and objects empty.
class TSRoadSignRecognitionService {
 public:
  // Not owned: held weakly.
  std::shared_ptr<TSRoadSignRecognitionServiceDelegate> delegate() const {
    return delegate_.lock();
  }
  void setDelegate(std::weak_ptr<TSRoadSignRecognitionServiceDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const std::shared_ptr<TSRoadSignRecognitionSettings>& settings() const { return settings_; }
  void setSettings(std::shared_ptr<TSRoadSignRecognitionSettings> settings) {
    settings_ = std::move(settings);
  }
  const std::shared_ptr<platform::View>& roadSignRecognitionView() const { return view_; }
  void setRoadSignRecognitionView(std::shared_ptr<platform::View> view) { view_ = std::move(view); }
  const std::shared_ptr<platform::CaptureSession>& captureSession() const { return session_; }
  void setCaptureSession(std::shared_ptr<platform::CaptureSession> session) {
    session_ = std::move(session);
  }
  const std::shared_ptr<platform::CaptureConnection>& captureConnection() const {
    return connection_;
  }
  void setCaptureConnection(std::shared_ptr<platform::CaptureConnection> connection) {
    connection_ = std::move(connection);
  }
  // The one property safe to read and write from several threads at once.
  std::shared_ptr<platform::VideoPreviewLayer> videoLayer() const { return videoLayer_.load(); }
  void setVideoLayer(std::shared_ptr<platform::VideoPreviewLayer> layer) {
    videoLayer_.store(std::move(layer));
  }
  const std::shared_ptr<platform::MotionManager>& motionManager() const { return motion_; }
  void setMotionManager(std::shared_ptr<platform::MotionManager> manager) {
    motion_ = std::move(manager);
  }
  int nrPartialSings() const { return nrPartialSings_; }
  void setNrPartialSings(int count) { nrPartialSings_ = count; }
  int nrCompleteSings() const { return nrCompleteSings_; }
  void setNrCompleteSings(int count) { nrCompleteSings_ = count; }
  int imageNr() const { return imageNr_; }
  void setImageNr(int number) { imageNr_ = number; }

 private:
  std::weak_ptr<TSRoadSignRecognitionServiceDelegate> delegate_;
  std::shared_ptr<TSRoadSignRecognitionSettings> settings_;
  std::shared_ptr<platform::View> view_;
  std::shared_ptr<platform::CaptureSession> session_;
  std::shared_ptr<platform::CaptureConnection> connection_;
  std::atomic<std::shared_ptr<platform::VideoPreviewLayer>> videoLayer_;
  std::shared_ptr<platform::MotionManager> motion_;
  int nrPartialSings_ = 0;
  int nrCompleteSings_ = 0;
  int imageNr_ = 0;
};
