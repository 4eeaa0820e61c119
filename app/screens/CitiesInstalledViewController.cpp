/*
 * Lists installed cities in section 0 and not-yet-installed catalog cities in section 1, and
 * connects those rows to the installer and the data store. A single working list registers itself
 * with the installer and in a weakly held process-wide slot, so other pages reach it through
 * sharedInstance; a placeholder instance only holds a tab's place. setup rebuilds both lists from
 * the store, then buildAvailableCities subtracts the installed names from the catalog. Selecting a
 * row opens a guide, asks to fetch a map, or pushes the catalog pager. Every action that changes
 * data first checks that the installer is idle. Download progress reaches the row of the city
 * being downloaded through the remembered slider and label.
 */
#include "app/screens/CitiesInstalledViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "app/core/DataManager.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/core/YPKScreens.h"
#include "app/screens/AboutMenuController.h"
#include "app/screens/CitiesCatalogDownloadViewController.h"
#include "app/screens/CitiesCatalogPageViewController.h"
#include "app/screens/GuideLook.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/Layouts.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/NavigationItem.h"
#include "platform/ui/toolkit/Slider.h"
#include "platform/ui/toolkit/TabBarController.h"
#include "platform/ui/toolkit/TableViewCell.h"

namespace {

// Shared by the cell layout and by dequeueing, so built cells can be reused.
constexpr const char* kCellIdentifier = "installedCell";
// Update marks that setup strips from every installed record, so each rebuilt list starts with no
// pending updates.
constexpr const char* kPendingFlags[] = {"cityinstalledupdatearticles", "cityinstalledupdatemaps",
                                         "cityinstalledupdateimages"};

// Guards the shared slot between createWorkingList and sharedInstance.
std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

// Weak, so the slot never keeps a list alive; sharedInstance returns null once the list is
// destroyed.
std::weak_ptr<CitiesInstalledViewController>& sharedList() {
  static std::weak_ptr<CitiesInstalledViewController> list;
  return list;
}

// A stable sort keeps cities with equal names in store order. The comparison is byte-wise, so
// "berlin" sorts after "Zurich".
void sortByName(std::vector<CityRecord>& cities) {
  std::stable_sort(cities.begin(), cities.end(), [](const CityRecord& a, const CityRecord& b) {
    return textValue(a, "cityname") < textValue(b, "cityname");
  });
}

// Both a missing city and an empty name become nullopt.
std::optional<std::string> nameOf(const std::optional<CityRecord>& city) {
  if (!city) {
    return std::nullopt;
  }
  const std::string name = textValue(*city, "cityname");
  return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

}  // namespace

// ---- Creation

CitiesInstalledViewController::CitiesInstalledViewController(DataManager& store, bool placeholder)
    : platform::ViewController("CitiesInstalledViewController"),
      store_(store),
      placeholder_(placeholder) {}

// Only a working list was registered with the installer, so only it clears the presenter.
CitiesInstalledViewController::~CitiesInstalledViewController() {
  if (!placeholder_) {
    if (const auto installer = CitiesInstaller::shared()) {
      installer->setPresenter(nullptr);
    }
  }
}

std::shared_ptr<CitiesInstalledViewController> CitiesInstalledViewController::createPlaceholder(
    DataManager& store) {
  return std::make_shared<CitiesInstalledViewController>(store, true);
}

// The installer keeps a raw pointer to the list, which the destructor clears. The slot is
// overwritten, so the list created most recently is the one sharedInstance returns.
std::shared_ptr<CitiesInstalledViewController> CitiesInstalledViewController::createWorkingList(
    DataManager& store) {
  auto list = std::make_shared<CitiesInstalledViewController>(store, false);
  if (const auto installer = CitiesInstaller::shared()) {
    installer->setPresenter(list.get());
  }
  std::lock_guard lock(sharedMutex());
  sharedList() = list;
  return list;
}

std::shared_ptr<CitiesInstalledViewController> CitiesInstalledViewController::sharedInstance() {
  std::lock_guard lock(sharedMutex());
  return sharedList().lock();
}

void CitiesInstalledViewController::registerLayouts() {
  platform::Layouts::shared().registerLayout(
      "CitiesInstalledViewController", [](platform::LayoutOwner* owner) {
        auto root = std::make_shared<platform::View>(platform::Screen::main().bounds());
        root->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                                  platform::kAutoresizeFlexibleHeight);
        auto table = std::make_shared<platform::TableView>(root->bounds());
        table->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                                   platform::kAutoresizeFlexibleHeight);
        table->setBackgroundColor(platform::clearColor());
        root->addSubview(table);
        if (auto* list = dynamic_cast<CitiesInstalledViewController*>(owner)) {
          list->tableView_ = table;
        }
        return root;
      });
  // The cell layout hands its cell to the owner through tvCell_, which cellForRow takes
  // immediately afterwards.
  platform::Layouts::shared().registerLayout("CitiesInstalledCell", [](platform::LayoutOwner*
                                                                           owner) {
    // Positions follow the screen width at build time; on a 320-wide screen the slider covers x 15
    // to 175 and the progress label x 180 to 280.
    const double width = platform::Screen::main().bounds().size.width;
    auto cell = std::make_shared<platform::TableViewCell>(kCellIdentifier);
    cell->setFrame({{0, 0}, {width, kRowHeight}});
    auto& content = cell->contentView();
    auto name = std::make_shared<platform::Label>(platform::Rect{{15, 2}, {width - 60, 30}});
    name->setTag(kNameTag);
    name->setAutoresizingMask(platform::kAutoresizeFlexibleWidth);
    content.addSubview(name);
    auto slider = std::make_shared<platform::Slider>(platform::Rect{{15, 34}, {width - 160, 10}});
    slider->setTag(kSliderTag);
    // The slider only displays progress: it never takes touches and is hidden until its row is the
    // one downloading.
    slider->setUserInteractionEnabled(false);
    slider->setHidden(true);
    content.addSubview(slider);
    auto progress =
        std::make_shared<platform::Label>(platform::Rect{{width - 140, 31}, {100, 16}});
    progress->setTag(kProgressLabelTag);
    progress->setFont(platform::Font::system(11));
    progress->setTextColor(platform::whiteColor());
    progress->setHidden(true);
    content.addSubview(progress);
    if (auto* list = dynamic_cast<CitiesInstalledViewController*>(owner)) {
      list->tvCell_ = cell;
    }
    return cell;
  });
}

// ---- Lifecycle

void CitiesInstalledViewController::viewDidLoad() {
  view()->setBackgroundColor(guidePattern());
  // Returning early leaves the table without a data source or delegate and skips the catalog
  // refresh.
  if (placeholder_) {
    // The placeholder only holds the tab's place: the working list refreshes the catalog.
    setTitle("Cities");
    return;
  }
  if (tableView_ != nullptr) {
    tableView_->setDataSource(
        std::dynamic_pointer_cast<platform::TableViewDataSource>(shared_from_this()));
    tableView_->setDelegate(
        std::dynamic_pointer_cast<platform::TableViewDelegate>(shared_from_this()));
    tableView_->setRowHeight(kRowHeight);
  }
  std::weak_ptr<CitiesInstalledViewController> weak =
      std::static_pointer_cast<CitiesInstalledViewController>(shared_from_this());
  navigationItem()->setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(
      "More", platform::BarButtonItemStyle::Bordered, [weak](platform::BarButtonItem&) {
        if (auto list = weak.lock()) {
          list->more();
        }
      }));
  if (auto* navigation = navigationController()) {
    auto& bar = navigation->navigationBar();
    bar.setTintColor(platform::whiteColor());
    bar.setBarTintColor(platform::blackColor());
    bar.setTranslucent(false);
    // An opaque bar moves the content below it.
    navigation->view()->setNeedsLayout();
  }
  // Refreshes the catalog in the background; the edit button is set from the current lists
  // straight away.
  updateCatalog();
  updateEditButton();
}

void CitiesInstalledViewController::viewWillAppear(bool) {
  if (placeholder_) {
    return;
  }
  std::weak_ptr<CitiesInstalledViewController> weak =
      std::static_pointer_cast<CitiesInstalledViewController>(shared_from_this());
  // A new registration on every appearance replaces the previous token; viewWillDisappear removes
  // it, so the slider updates only while the list is shown.
  progressObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      "DOWNLOAD_PROGRESS", [weak](const platform::Notification& notification) {
        if (auto list = weak.lock()) {
          list->updateSlider(notification);
        }
      });
  setup();
  updateEditButton();
}

void CitiesInstalledViewController::viewDidAppear(bool) {
  if (tableView_ != nullptr) {
    if (const auto selected = tableView_->indexPathForSelectedRow()) {
      tableView_->deselectRow(*selected, true);
    }
  }
}

void CitiesInstalledViewController::viewWillDisappear(bool) {
  progressObserver_.remove();
}

// ---- The lists

void CitiesInstalledViewController::setup() {
  // Copies are edited, so the store's own records keep their flags.
  installed_.clear();
  for (CityRecord record : store_.installedCities()) {
    for (const char* flag : kPendingFlags) {
      record.erase(flag);
    }
    installed_.push_back(std::move(record));
  }
  sortByName(installed_);
  buildAvailableCities();
  reloadList();
  setTitle("Cities");
}

void CitiesInstalledViewController::buildAvailableCities() {
  available_.clear();
  // With no catalog the available list stays empty.
  const auto& catalog = store_.config();
  if (!catalog) {
    return;
  }
  // Starts from a copy of the whole catalog and removes the installed cities from it.
  platform::PlistDictionary remaining = *catalog;
  // Entries that are not dictionaries are skipped here and again in the second loop, so they never
  // appear.
  for (const auto& [key, value] : *catalog) {
    const auto* city = value.get<platform::PlistDictionary>();
    if (city == nullptr) {
      continue;
    }
    const std::string name = textValue(*city, "cityname");
    const bool listed = std::any_of(installed_.begin(), installed_.end(), [&](const CityRecord& r) {
      return textValue(r, "cityname") == name;
    });
    if (listed) {
      // Removal uses the key derived from the name, not the key the entry is stored under.
      remaining.erase(cityKeyFromName(name));
    }
  }
  for (const auto& [key, value] : remaining) {
    if (const auto* city = value.get<platform::PlistDictionary>()) {
      available_.push_back(*city);
    }
  }
  sortByName(available_);
}

void CitiesInstalledViewController::updateCatalog() {
  // The callback captures a raw this, so the alive_ token's expiry is what stops it after the list
  // is destroyed.
  std::weak_ptr<bool> alive = alive_;
  // The result passed in is ignored; the rebuild reads store_.config() again.
  store_.updateCatalogOnCompletion([this, alive](std::optional<platform::PlistDictionary>) {
    if (alive.expired()) {
      return;
    }
    buildAvailableCities();
    reloadList();
  });
}

// One of three states: Done while editing, Edit when any city is installed, and otherwise no
// button.
void CitiesInstalledViewController::updateEditButton() {
  std::weak_ptr<CitiesInstalledViewController> weak =
      std::static_pointer_cast<CitiesInstalledViewController>(shared_from_this());
  if (tableView_ != nullptr && tableView_->isEditing()) {
    navigationItem()->setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(
        "Done", platform::BarButtonItemStyle::Done, [weak](platform::BarButtonItem&) {
          if (auto list = weak.lock()) {
            list->done();
          }
        }));
  } else if (!installed_.empty()) {
    navigationItem()->setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(
        "Edit", platform::BarButtonItemStyle::Bordered, [weak](platform::BarButtonItem&) {
          if (auto list = weak.lock()) {
            list->edit();
          }
        }));
  } else {
    navigationItem()->setRightBarButtonItem(nullptr);
  }
}

void CitiesInstalledViewController::edit() {
  // Editing starts only while the installer is idle, but the button is refreshed either way.
  if (installerState() == CitiesInstaller::kIdle && tableView_ != nullptr) {
    tableView_->setEditing(true, true);
  }
  updateEditButton();
}

void CitiesInstalledViewController::done() {
  if (tableView_ != nullptr) {
    tableView_->setEditing(false, true);
  }
  updateEditButton();
}

void CitiesInstalledViewController::more() {
  if (installerState() != CitiesInstaller::kIdle) {
    return;
  }
  // Kept in a member so the pushed menu stays owned by the list.
  aboutMenuController_ = std::make_shared<AboutMenuController>(store_);
  if (auto* navigation = navigationController()) {
    navigation->pushViewController(aboutMenuController_, true);
  }
}

void CitiesInstalledViewController::uninstallCity(const CityRecord& city) {
  // The data is deleted before the city is unregistered; setup then rebuilds both lists, and the
  // final reload repeats the one setup already did.
  store_.deleteDataForCity(city);
  store_.unregisterCity(city);
  setup();
  updateEditButton();
  reloadList();
}

// ---- Opening guides

void CitiesInstalledViewController::trackCloseOfCurrentGuide() {
  if (auto* delegate = YPK2AppDelegate::appDelegate()) {
    delegate->trackCloseGuide(nameOf(store_.currentCity()));
  }
}

void CitiesInstalledViewController::openGuide(const CityRecord& city) {
  const std::string name = textValue(city, "cityname");
  // The store switches to the city's key before the first tab is selected, so that tab shows the
  // new guide.
  store_.switchToCity(cityKeyFromName(name));
  if (auto* delegate = YPK2AppDelegate::appDelegate()) {
    if (auto* screens = delegate->screens()) {
      if (const auto tabs = screens->tabBarController()) {
        tabs->setSelectedIndex(0);
      }
    }
    delegate->trackOpenGuide(name);
  }
  dismiss(false);
}

void CitiesInstalledViewController::openJustDownloadedCity() {
  if (auto* navigation = navigationController()) {
    // Returns to the list without animation, and records the close while the old guide is still
    // the current city.
    navigation->popToRootViewController(false);
  }
  trackCloseOfCurrentGuide();
  const auto installer = CitiesInstaller::shared();
  const auto city = installer ? installer->lastDownloadedCity() : std::nullopt;
  if (city) {
    openGuide(*city);
  }
}

// ---- Rows

int CitiesInstalledViewController::numberOfRows(platform::TableView&, int section) {
  // Any section other than 0 or 1 has no rows.
  if (section == 0) {
    return static_cast<int>(installed_.size());
  }
  return section == 1 ? static_cast<int>(available_.size()) : 0;
}

// Later progress notifications and updateProgressLabel write to whichever controls were remembered
// last.
void CitiesInstalledViewController::takeProgressControls(platform::TableViewCell& cell) {
  auto slider = std::dynamic_pointer_cast<platform::Slider>(cell.viewWithTag(kSliderTag));
  auto label = std::dynamic_pointer_cast<platform::Label>(cell.viewWithTag(kProgressLabelTag));
  downloadingSlider_ = slider;
  downloadingLabel_ = label;
}

std::shared_ptr<platform::TableViewCell> CitiesInstalledViewController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = table.dequeueReusableCell(kCellIdentifier);
  if (cell == nullptr) {
    // The layout hands its cell back through tvCell_, which is cleared so no cell stays held. The
    // plain fallback cell has no tagged subviews, so the label and progress steps below find
    // nothing and are skipped.
    platform::Layouts::shared().build("CitiesInstalledCell", this);
    cell = std::move(tvCell_);
    tvCell_.reset();
    if (cell == nullptr) {
      cell = std::make_shared<platform::TableViewCell>(kCellIdentifier);
    }
  }
  const bool installedRow = path.section == 0;
  const auto& rows = installedRow ? installed_ : available_;
  // An out-of-range row gets the cell back unconfigured.
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= rows.size()) {
    return cell;
  }
  const CityRecord& city = rows[static_cast<std::size_t>(path.row)];
  const std::string name = textValue(city, "cityname");

  auto label = std::dynamic_pointer_cast<platform::Label>(cell->viewWithTag(kNameTag));
  if (label != nullptr) {
    label->setFont(guideFont(20));
    label->setText(name);
    label->setTextColor(installedRow ? platform::whiteColor() : kCatalogTextColor);
    label->setShadowColor(installedRow ? std::optional<platform::Color>(platform::darkGreyColor())
                                       : std::nullopt);
  }
  cell->setAccessoryView(std::make_shared<platform::ImageView>(platform::Image::named(
      installedRow ? "celldisclosure.png" : "celldisclosuregrey.png")));
  cell->setBackgroundColor(installedRow ? kInstalledRowColor : kCatalogRowColor);
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::Gray);

  auto slider = std::dynamic_pointer_cast<platform::Slider>(cell->viewWithTag(kSliderTag));
  auto progress = std::dynamic_pointer_cast<platform::Label>(cell->viewWithTag(kProgressLabelTag));
  const auto installer = CitiesInstaller::shared();
  const auto downloading = installer ? installer->downloadingCity() : std::nullopt;
  // The downloading city is matched by name, so the progress controls follow whichever row shows
  // that name after a reload.
  const bool showsProgress = downloading && textValue(*downloading, "cityname") == name;
  if (showsProgress && slider != nullptr && progress != nullptr) {
    const auto previousSlider = downloadingSlider_.lock();
    const auto previousLabel = downloadingLabel_.lock();
    // The new cell takes over the value and text of the controls it replaces, so a reload does not
    // reset the visible progress; empty text becomes "Installing...".
    const double value = previousSlider ? previousSlider->value() : 0;
    std::string text = previousLabel ? previousLabel->text() : std::string();
    if (text.empty()) {
      text = "Installing...";
    }
    downloadingSlider_ = slider;
    downloadingLabel_ = progress;
    slider->setThumbImage(platform::Image::empty());
    slider->setValue(value);
    progress->setText(text);
    slider->setHidden(false);
    progress->setHidden(false);
  } else {
    if (slider != nullptr) {
      slider->setHidden(true);
    }
    if (progress != nullptr) {
      progress->setHidden(true);
    }
  }
  return cell;
}

bool CitiesInstalledViewController::canEditRow(platform::TableView&,
                                               const platform::IndexPath& path) {
  // A city being installed or updated must keep its folder until the run ends.
  return path.section == 0 && installerState() == CitiesInstaller::kIdle;
}

void CitiesInstalledViewController::commitEditing(platform::TableView&,
                                                  platform::TableViewCellEditingStyle style,
                                                  const platform::IndexPath& path) {
  if (style != platform::TableViewCellEditingStyle::Delete || path.section != 0 ||
      installerState() != CitiesInstaller::kIdle || path.row < 0 ||
      static_cast<std::size_t>(path.row) >= installed_.size()) {
    return;
  }
  // The record is copied because uninstallCity's setup clears installed_, which would leave a
  // reference dangling.
  const CityRecord city = installed_[static_cast<std::size_t>(path.row)];
  uninstallCity(city);
}

void CitiesInstalledViewController::didSelectRow(platform::TableView& table,
                                                 const platform::IndexPath& path) {
  // While the installer is busy a tap only clears the selection.
  if (installerState() != CitiesInstaller::kIdle) {
    table.deselectRow(path, true);
    return;
  }
  if (path.section == 0) {
    chooseInstalledCity(path);
  } else {
    chooseCatalogCity(path);
  }
}

void CitiesInstalledViewController::chooseInstalledCity(const platform::IndexPath& path) {
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= installed_.size()) {
    return;
  }
  const CityRecord city = installed_[static_cast<std::size_t>(path.row)];
  trackCloseOfCurrentGuide();
  if (auto cell = tableView_ ? tableView_->cellForRow(path) : nullptr) {
    // The tapped row's controls become the progress target, and its slider starts again from 0.
    takeProgressControls(*cell);
    if (auto slider = downloadingSlider_.lock()) {
      slider->setValue(0);
    }
  }
  const std::string name = textValue(city, "cityname");
  const std::string key = cityKeyFromName(name);
  // With a map present, any old map is removed, the guide opens, and an update check runs;
  // otherwise the user is asked to fetch the map.
  if (store_.mapDownloadedForCityKey(key)) {
    if (store_.oldRouteMeMapPresentForCity(city)) {
      store_.deleteOldRouteMeMapForCity(city);
    }
    openGuide(city);
    if (const auto installer = CitiesInstaller::shared()) {
      installer->checkForUpdateForCity(city);
    }
    return;
  }
  platform::Alert alert;
  if (store_.oldRouteMeMapPresentForCity(city)) {
    alert.title = "Maps update";
    alert.message = "This version of the app uses new maps. The app will update the maps now.";
    alert.buttonTitles = {"Cancel", "Update map"};
  } else {
    alert.title = "Map needs update";
    alert.message = "An update for the map for " + name +
                    " needs to be downloaded. The app will download the map now.";
    alert.buttonTitles = {"Cancel", "Download map"};
  }
  std::weak_ptr<bool> alive = alive_;
  const std::size_t row = static_cast<std::size_t>(path.row);
  // The list may be rebuilt while the alert is up, so the row must still exist and still show the
  // same name. Index 1 is the second button, the one that updates or downloads the map.
  alert.didDismiss = [this, alive, row, name](int index) {
    if (index != 1 || alive.expired() || row >= installed_.size() ||
        textValue(installed_[row], "cityname") != name) {
      return;
    }
    // The flag is set on the list's copy, which is then passed to the installer.
    installed_[row]["cityinstalledupdatemaps"] = true;
    if (const auto installer = CitiesInstaller::shared()) {
      installer->updateCity(installed_[row]);
    }
  };
  platform::AlertPresenter::shared().show(std::move(alert));
}

void CitiesInstalledViewController::chooseCatalogCity(const platform::IndexPath& path) {
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= available_.size()) {
    return;
  }
  const CityRecord city = available_[static_cast<std::size_t>(path.row)];
  selectedCity_ = city;
  // A catalog row whose city the store reports as installed opens directly, and the selection is
  // cleared.
  if (store_.cityInstalledWithDict(city)) {
    trackCloseOfCurrentGuide();
    openGuide(city);
    if (const auto installer = CitiesInstaller::shared()) {
      installer->checkForUpdateForCity(city);
    }
    selectedCity_.reset();
    return;
  }
  auto detail = CitiesCatalogPageViewController::create(city);
  // Kept in a member so the pushed pager stays owned by the list.
  detailController_ = detail;
  if (auto* navigation = navigationController()) {
    navigation->pushViewController(detail, true);
  }
}

// ---- Progress

void CitiesInstalledViewController::update(platform::Control& sender) {
  if (installerState() != CitiesInstaller::kIdle || tableView_ == nullptr) {
    return;
  }
  // The search starts two levels above the control and walks up until it reaches a table cell; if
  // it finds none, nothing happens.
  platform::View* level = sender.superview();
  level = level != nullptr ? level->superview() : nullptr;
  while (level != nullptr && dynamic_cast<platform::TableViewCell*>(level) == nullptr) {
    level = level->superview();
  }
  if (level == nullptr) {
    return;
  }
  const auto path =
      tableView_->indexPathForCell(static_cast<platform::TableViewCell*>(level));
  // Only installed rows can be updated.
  if (!path || path->section != 0 || path->row < 0 ||
      static_cast<std::size_t>(path->row) >= installed_.size()) {
    return;
  }
  if (const auto installer = CitiesInstaller::shared()) {
    installer->updateCity(installed_[static_cast<std::size_t>(path->row)]);
  }
}

void CitiesInstalledViewController::updateSlider(const platform::Notification& notification) {
  // A missing or non-finite value is ignored rather than written to the slider.
  const float* progress = notification.value<float>("object");
  if (progress == nullptr || !std::isfinite(*progress)) {
    return;
  }
  if (auto slider = downloadingSlider_.lock()) {
    slider->setValue(*progress);
  }
}

// ---- The installer

int CitiesInstalledViewController::installerState() const {
  const auto installer = CitiesInstaller::shared();
  // With no installer the list behaves as if idle.
  return installer ? installer->installerState() : CitiesInstaller::kIdle;
}

bool CitiesInstalledViewController::downloadStopped() const {
  const auto installer = CitiesInstaller::shared();
  return installer && installer->downloadStopped();
}

void CitiesInstalledViewController::setDownloadStopped(bool stopped) {
  if (const auto installer = CitiesInstaller::shared()) {
    installer->setDownloadStopped(stopped);
  }
}

void CitiesInstalledViewController::beginInstallingCity(const CityRecord& city) {
  if (const auto installer = CitiesInstaller::shared()) {
    installer->beginInstallingCity(city);
  } else {
    // Without an installer the request is only logged.
    std::fprintf(stderr, "CitiesInstalledViewController: no installer for %s\n",
                 textValue(city, "cityname").c_str());
  }
}

void CitiesInstalledViewController::resetProgress() {
  if (const auto installer = CitiesInstaller::shared()) {
    installer->resetProgress();
  }
}

void CitiesInstalledViewController::updateProgressLabel(const std::string& text) {
  if (auto label = downloadingLabel_.lock()) {
    label->setText(text);
  }
}

void CitiesInstalledViewController::reloadList() {
  if (tableView_ != nullptr) {
    tableView_->reloadData();
  }
}

void CitiesInstalledViewController::rebuildLists() {
  setup();
  updateEditButton();
}

void CitiesInstalledViewController::presentDownloadPage(const CityRecord& city) {
  auto* navigation = navigationController();
  if (navigation == nullptr) {
    return;
  }
  // Returns to the list first, so the download page sits directly above it; with no navigation
  // controller nothing is shown.
  navigation->popToRootViewController(false);
  auto page = CitiesCatalogDownloadViewController::create(city);
  downloadController_ = page;
  navigation->pushViewController(page, false);
}
