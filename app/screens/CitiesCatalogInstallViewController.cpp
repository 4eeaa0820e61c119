/*
 * Builds the catalog's install page and starts one installation per appearance. registerLayouts
 * creates a title label and a centred button and passes both to the owning page. viewDidLoad fills
 * the title with the city name and wires the button to install. install disables the button and
 * hands the city to the shared installed-cities list. viewDidAppear enables the button again, so
 * the page can start one more run each time it is shown.
 */
#include "app/screens/CitiesCatalogInstallViewController.h"

#include "app/screens/CitiesInstalledViewController.h"
#include "app/screens/GuideLook.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/EdgeInsets.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/Layouts.h"

CitiesCatalogInstallViewController::CitiesCatalogInstallViewController(std::string layoutName,
                                                                       CityRecord city)
    : platform::ViewController(std::move(layoutName)), city_(std::move(city)) {}

void CitiesCatalogInstallViewController::registerLayouts() {
  // The layout gives its title and button to the owner only when that owner is this page type; any
  // other owner receives the view tree with nothing wired.
  platform::Layouts::shared().registerLayout(
      "CitiesCatalogInstallViewController", [](platform::LayoutOwner* owner) {
        auto root = std::make_shared<platform::View>(platform::Screen::main().bounds());
        root->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                                  platform::kAutoresizeFlexibleHeight);
        const double width = root->bounds().size.width;
        auto title = std::make_shared<platform::Label>(platform::Rect{{20, 60}, {width - 40, 120}});
        title->setFont(guideFont(24));
        title->setTextColor(platform::whiteColor());
        title->setShadowColor(platform::darkGreyColor());
        title->setTextAlignment(platform::TextAlignment::Center);
        title->setNumberOfLines(0);
        title->setLineBreakMode(platform::LineBreakMode::WordWrap);
        title->setAutoresizingMask(platform::kAutoresizeFlexibleWidth);
        root->addSubview(title);
        // Centred horizontally: on a 320-wide root the 200-wide button starts at x = (320 - 200) /
        // 2 = 60, and the flexible side margins keep it centred when the width changes.
        auto button = std::make_shared<platform::Button>(
            platform::Button::Type::Custom, platform::Rect{{(width - 200) / 2, 210}, {200, 50}});
        button->setTitle(std::string("Install now"));
        button->setTitleColor(platform::whiteColor());
        button->setBackgroundColor(kInstalledRowColor);
        button->setAutoresizingMask(platform::kAutoresizeFlexibleLeftMargin |
                                    platform::kAutoresizeFlexibleRightMargin);
        auto& label = button->titleLabel();
        label.setFont(guideFont(20));
        label.setNumberOfLines(1);
        label.setAdjustsFontSizeToFitWidth(true);
        // A long title shrinks down to 40% of the 20-point font, then clips, and stays on a single
        // line.
        label.setMinimumScaleFactor(0.4);
        label.setLineBreakMode(platform::LineBreakMode::Clip);
        button->setContentEdgeInsets(platform::EdgeInsets{0, 12, 0, 12});
        root->addSubview(button);
        if (auto* page = dynamic_cast<CitiesCatalogInstallViewController*>(owner)) {
          page->titleLabel_ = title;
          page->installButton_ = button;
        }
        return root;
      });
}

void CitiesCatalogInstallViewController::viewDidLoad() {
  if (titleLabel_ != nullptr) {
    titleLabel_->setText("Download the\n" + textValue(city_, "cityname") + "\ncity guide now!");
  }
  if (installButton_ != nullptr) {
    // The action captures a weak reference because the page owns the button and the button owns
    // the action; a strong capture would keep the page alive forever.
    std::weak_ptr<CitiesCatalogInstallViewController> weak =
        std::static_pointer_cast<CitiesCatalogInstallViewController>(shared_from_this());
    installButton_->addAction(platform::kControlEventTouchUpInside, [weak](platform::Control&) {
      if (auto page = weak.lock()) {
        page->install();
      }
    });
  }
}

void CitiesCatalogInstallViewController::viewDidAppear(bool) {
  // Each appearance allows exactly one more install tap.
  reenableInstallButton();
}

void CitiesCatalogInstallViewController::reenableInstallButton() {
  if (installButton_ != nullptr) {
    installButton_->setEnabled(true);
  }
}

// With no button this still installs, so the single-run guard relies on the button being present.
void CitiesCatalogInstallViewController::install() {
  if (installButton_ != nullptr) {
    // A second tap before the page goes must not start a second run.
    if (!installButton_->isEnabled()) {
      return;
    }
    installButton_->setEnabled(false);
  }
  // If no list is registered, nothing starts, and the button stays disabled until the page appears
  // again.
  if (const auto list = CitiesInstalledViewController::sharedInstance()) {
    list->beginInstallingCity(city_);
  }
}
