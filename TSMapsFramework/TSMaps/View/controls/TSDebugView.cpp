/*
 * Builds the read-out: three 12-point labels, each holding only its caption at first, are made by
 * readOutLine and added as subviews.
 */
#include "TSMapsFramework/TSMaps/View/controls/TSDebugView.h"

#include <string>

namespace {

std::shared_ptr<platform::Label> readOutLine(double top, std::string text) {
  auto label = std::make_shared<platform::Label>(platform::Rect{{0, top}, {200, 20}});
  label->setText(std::move(text));
  label->setTextColor({0, 0, 0, 1});
  label->setBackgroundColor(platform::Color{0, 0, 0, 0});
  label->setFont(platform::Font::system(12));
  return label;
}

}  // namespace

std::shared_ptr<TSDebugView> TSDebugView::debugView() {
  return std::make_shared<TSDebugView>(kDefaultFrame);
}

// The rows sit at y 0, 20 and 40 and are 20 points tall each, so together they fill the 60-point
// default height.
TSDebugView::TSDebugView(const platform::Rect& frame)
    : platform::View(frame),
      latitudeLabel_(readOutLine(0, "Latitude:")),
      longitudeLabel_(readOutLine(20, "Longitude:")),
      zoomLevelLabel_(readOutLine(40, "Zoom level:")) {
  addSubview(latitudeLabel_);
  addSubview(longitudeLabel_);
  addSubview(zoomLevelLabel_);
}
