/*
 * Builds the map screen's layout and hands its parts to the screen. It makes a full-screen root
 * view, an ordinary white callout and a coloured selected callout, each with a title and a
 * subtitle label, the selected one with a closing button, plus a locate-me bar item. Every action
 * reaches the screen through a weak pointer, so the layout never keeps the screen alive, and a tap
 * after the screen is gone does nothing. Only the root is returned; the other parts are stored in
 * the screen's fields, which this class may fill as a friend.
 */
#include "app/map/MapScreenLayout.h"

#include "app/map/MapVectorController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/Layouts.h"

namespace {

// Both callouts share this size; the label frames leave 12 points on each side (12 + 216 + 12 =
// 240).
constexpr platform::Size kCalloutSize{240, 56};
constexpr platform::Rect kTitleFrame{{12, 6}, {216, 24}};
constexpr platform::Rect kSubtitleFrame{{12, 30}, {216, 20}};
constexpr double kCloseSide = 24;
constexpr double kCloseInset = 8;
constexpr platform::Color kSelectedCalloutColor = platform::rgb(170, 200, 51);

// One line, cut with "…"; taps fall through to the callout.
std::shared_ptr<platform::Label> calloutLabel(const platform::Rect& frame, platform::Color color) {
  auto label = std::make_shared<platform::Label>(frame);
  label->setNumberOfLines(1);
  label->setLineBreakMode(platform::LineBreakMode::TruncateTail);
  label->setTextColor(color);
  label->setUserInteractionEnabled(false);
  return label;
}

std::shared_ptr<platform::Control> callout(const char* identifier) {
  auto view = std::make_shared<platform::Control>(platform::Rect{{0, 0}, kCalloutSize});
  view->setIdentifier(identifier);
  return view;
}

}  // namespace

void MapScreenLayout::registerLayout() {
  // Registers build under the screen's layout name, the same name the screen's constructor passes
  // to its base view controller.
  platform::Layouts::shared().registerLayout(MapVectorController::kLayoutName,
                                             &MapScreenLayout::build);
}

std::shared_ptr<platform::View> MapScreenLayout::build(platform::LayoutOwner* owner) {
  auto root = std::make_shared<platform::View>(platform::Screen::main().bounds());
  root->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                            platform::kAutoresizeFlexibleHeight);
  auto* screen = dynamic_cast<MapVectorController*>(owner);
  // Any other owner gets a bare root with no callouts and no item.
  if (screen == nullptr) {
    return root;
  }
  std::weak_ptr<MapVectorController> weak =
      std::static_pointer_cast<MapVectorController>(screen->shared_from_this());
  // Wraps a screen action as a control handler that holds only the weak pointer.
  const auto send = [weak](void (MapVectorController::*action)()) {
    return [weak, action](platform::Control&) {
      if (auto target = weak.lock()) {
        ((*target).*action)();
      }
    };
  };

  auto ordinary = callout("callout");
  ordinary->setBackgroundColor(platform::whiteColor());
  ordinary->setBorderWidth(1);
  ordinary->setBorderColor(platform::greyColor());
  // The labels are stored on the screen, which fills them with a spot's title and subtitle.
  screen->annotationTitleLabel_ = calloutLabel(kTitleFrame, platform::blackColor());
  screen->annotationSubtitleLabel_ = calloutLabel(kSubtitleFrame, platform::darkGreyColor());
  ordinary->addSubview(screen->annotationTitleLabel_);
  ordinary->addSubview(screen->annotationSubtitleLabel_);
  ordinary->addAction(platform::kControlEventTouchUpInside,
                      send(&MapVectorController::annotationViewTapped));
  screen->annotationView_ = ordinary;

  // The closing control sits at the right end; the labels stop short of it.
  auto selected = callout("selectedCallout");
  selected->setBackgroundColor(kSelectedCalloutColor);
  // 240 − 24 − 2·8 − 12 = 188 points, so labels starting at x 12 end at 200, 8 short of the close
  // button at x 208.
  const double labelsWidth =
      kCalloutSize.width - kCloseSide - 2 * kCloseInset - kTitleFrame.origin.x;
  screen->selectedAnnotationTitleLabel_ = calloutLabel(
      {kTitleFrame.origin, {labelsWidth, kTitleFrame.size.height}}, platform::whiteColor());
  screen->selectedAnnotationSubtitleLabel_ = calloutLabel(
      {kSubtitleFrame.origin, {labelsWidth, kSubtitleFrame.size.height}}, platform::whiteColor());
  selected->addSubview(screen->selectedAnnotationTitleLabel_);
  selected->addSubview(screen->selectedAnnotationSubtitleLabel_);
  // A 24-point square, 8 in from the right edge and centred vertically at y (56 − 24) / 2 = 16.
  auto close = std::make_shared<platform::Button>(
      platform::Button::Type::Custom, platform::Rect{{kCalloutSize.width - kCloseInset - kCloseSide,
                                                      (kCalloutSize.height - kCloseSide) / 2},
                                                     {kCloseSide, kCloseSide}});
  close->setIdentifier("closeCallout");
  close->setImage(platform::Image::named("mapcalloutclose.png"));
  close->addAction(platform::kControlEventTouchUpInside,
                   send(&MapVectorController::closeSelectedAnnotation));
  selected->addSubview(close);
  selected->addAction(platform::kControlEventTouchUpInside,
                      send(&MapVectorController::selectedAnnotationViewTapped));
  screen->closeCalloutButton_ = close;
  screen->selectedAnnotationView_ = selected;

  auto locateme = std::make_shared<platform::BarButtonItem>(
      platform::Image::named("maplocateme.png"), platform::BarButtonItemStyle::Plain,
      [weak](platform::BarButtonItem&) {
        if (auto target = weak.lock()) {
          target->locateme();
        }
      });
  locateme->view()->setIdentifier("locateme");
  screen->locatemeButton_ = locateme;
  return root;
}
