#pragma once

#include <memory>

#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/View.h"

// The read-out of the visible region: three lines for the latitude, longitude and zoom
// level of its centre, which the map view fills as the map moves. The labels are wider than
// the view and are not clipped. Main thread only.
class TSDebugView : public platform::View {
 public:
  static constexpr platform::Rect kDefaultFrame{{0, 0}, {135, 60}};

  // A new read-out with the default frame.
  static std::shared_ptr<TSDebugView> debugView();
  explicit TSDebugView(const platform::Rect& frame);

  const char* className() const override { return "TSDebugView"; }

  const std::shared_ptr<platform::Label>& latitudeLabel() const { return latitudeLabel_; }
  const std::shared_ptr<platform::Label>& longitudeLabel() const { return longitudeLabel_; }
  const std::shared_ptr<platform::Label>& zoomLevelLabel() const { return zoomLevelLabel_; }

 private:
  std::shared_ptr<platform::Label> latitudeLabel_;
  std::shared_ptr<platform::Label> longitudeLabel_;
  std::shared_ptr<platform::Label> zoomLevelLabel_;
};
