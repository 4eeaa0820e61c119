/*
 * Declares the page that follows one city's guide installation, holding the city record and weak
 * references to the stop, resume, open and back buttons, the progress slider, its background image
 * and an information label. Each accessor locks its weak reference, so it returns null once the
 * view that owned the control has gone. Progress and completion arrive as notifications through
 * updateProgress and downloadComplete, and the two observer tokens hold those registrations. The
 * stop, resume, open and back actions, together with the showing and resetting methods, drive the
 * buttons and the slider between those notifications.
 */
#pragma once

#include <memory>
#include <string>

#include "app/core/CityKey.h"
#include "platform/notifications/ObserverToken.h"
#include "platform/ui/toolkit/ViewController.h"

namespace platform {
class Button;
class ImageView;
class Label;
class Slider;
struct Notification;
}  // namespace platform

// The page shown while a city guide installs: its progress, and buttons to stop,
// resume, open the new guide or go back to the list.
class CitiesCatalogDownloadViewController : public platform::ViewController {
 public:
  static constexpr double kLowestShownProgress = 0.09;
  static constexpr double kHighestRunningProgress = 0.94;

  CitiesCatalogDownloadViewController(std::string layoutName, CityRecord city);
  static std::shared_ptr<CitiesCatalogDownloadViewController> create(CityRecord city);
  const char* className() const override { return "CitiesCatalogDownloadViewController"; }

  const CityRecord& city() const { return city_; }
  std::shared_ptr<platform::Button> stopButton() const { return stopButton_.lock(); }
  std::shared_ptr<platform::Button> resumeButton() const { return resumeButton_.lock(); }
  std::shared_ptr<platform::Button> openButton() const { return openButton_.lock(); }
  std::shared_ptr<platform::Button> backButton() const { return backButton_.lock(); }
  std::shared_ptr<platform::Slider> slider() const { return slider_.lock(); }
  std::shared_ptr<platform::ImageView> sliderBackground() const {
    return sliderBackground_.lock();
  }
  std::shared_ptr<platform::Label> infoLabel() const { return infoLabel_.lock(); }

  void setupSlider();
  void showStopButton();
  void showResumeButton();
  void showInfo(const std::string& text);
  void showProgress(float progress);
  void updateProgress(const platform::Notification& notification);
  void resetProgress();
  void downloadComplete(const platform::Notification& notification);
  void stop();
  void resume();
  void open();
  void back();

  static void registerLayouts();

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  // The city being installed, taken by value at construction.
  CityRecord city_;
  // Weak so the page does not keep its controls alive on its own; use the accessors, which return
  // null after the controls are released.
  std::weak_ptr<platform::Button> stopButton_;
  std::weak_ptr<platform::Button> resumeButton_;
  std::weak_ptr<platform::Button> openButton_;
  std::weak_ptr<platform::Button> backButton_;
  std::weak_ptr<platform::Slider> slider_;
  std::weak_ptr<platform::ImageView> sliderBackground_;
  std::weak_ptr<platform::Label> infoLabel_;
  // Registrations for progress and completion notifications; a token must be held for its
  // registration to be removed later.
  platform::ObserverToken progressObserver_;
  platform::ObserverToken completionObserver_;
};
