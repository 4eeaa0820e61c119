#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/CityKey.h"
#include "app/screens/CitiesInstaller.h"
#include "platform/notifications/ObserverToken.h"
#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/ViewController.h"

class AboutMenuController;
class CitiesCatalogDownloadViewController;
class CitiesCatalogPageViewController;
class DataManager;
namespace platform {
class Control;
class Label;
class Slider;
struct Notification;
}  // namespace platform

// The cities list: the installed guides over the catalog cities not installed. From it
// a guide is opened or deleted, a catalog city previewed, and a running installation
// followed in its row. One class plays two roles: the placeholder of the cities tab,
// which only shows the look, and the working list presented over the tabs, which is the
// shared instance and the installer's presenter.
class CitiesInstalledViewController : public platform::ViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate,
                                      public CitiesInstallerPresenter {
 public:
  static constexpr double kRowHeight = 51;
  static constexpr int kNameTag = 1;
  static constexpr int kSliderTag = 3;
  static constexpr int kProgressLabelTag = 4;

  // The tab's placeholder, as the main interface makes it.
  static std::shared_ptr<CitiesInstalledViewController> createPlaceholder(DataManager& store);
  // The working list; becomes the shared instance and the installer's presenter.
  static std::shared_ptr<CitiesInstalledViewController> createWorkingList(DataManager& store);
  static std::shared_ptr<CitiesInstalledViewController> sharedInstance();

  CitiesInstalledViewController(DataManager& store, bool placeholder);
  ~CitiesInstalledViewController() override;
  const char* className() const override { return "CitiesInstalledViewController"; }

  bool isPlaceholder() const { return placeholder_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const std::vector<CityRecord>& installed() const { return installed_; }
  const std::vector<CityRecord>& available() const { return available_; }
  const std::optional<CityRecord>& selectedCity() const { return selectedCity_; }
  std::shared_ptr<CitiesCatalogPageViewController> detailController() const {
    return detailController_.lock();
  }
  std::shared_ptr<CitiesCatalogDownloadViewController> downloadController() const {
    return downloadController_.lock();
  }
  std::shared_ptr<platform::Slider> downloadingSlider() const { return downloadingSlider_.lock(); }
  std::shared_ptr<platform::Label> downloadingLabel() const { return downloadingLabel_.lock(); }

  // ---- The list.
  void setup();
  void buildAvailableCities();
  void updateCatalog();
  void updateEditButton();
  void edit();
  void done();
  void more();
  void uninstallCity(const CityRecord& city);
  void openJustDownloadedCity();
  // Updates the installed city of the row holding `sender`, when the installer is idle.
  void update(platform::Control& sender);
  void updateSlider(const platform::Notification& notification);

  // ---- What the installer is asked through the list.
  int installerState() const;
  bool downloadStopped() const;
  void setDownloadStopped(bool stopped);
  void beginInstallingCity(const CityRecord& city);
  void resetProgress();

  // ---- The installer's presenter.
  void updateProgressLabel(const std::string& text) override;
  void reloadList() override;
  void rebuildLists() override;
  void presentDownloadPage(const CityRecord& city) override;

  // ---- Table.
  int numberOfSections(platform::TableView&) override { return 2; }
  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  bool canEditRow(platform::TableView&, const platform::IndexPath& path) override;
  void commitEditing(platform::TableView&, platform::TableViewCellEditingStyle style,
                     const platform::IndexPath& path) override;
  std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override {
    return kRowHeight;
  }
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  // Builds "CitiesInstalledViewController" and "CitiesInstalledCell".
  static void registerLayouts();

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void chooseInstalledCity(const platform::IndexPath& path);
  void chooseCatalogCity(const platform::IndexPath& path);
  void openGuide(const CityRecord& city);
  void trackCloseOfCurrentGuide();
  void takeProgressControls(platform::TableViewCell& cell);

  DataManager& store_;
  bool placeholder_;
  std::shared_ptr<platform::TableView> tableView_;
  std::shared_ptr<platform::TableViewCell> tvCell_;
  std::vector<CityRecord> installed_;
  std::vector<CityRecord> available_;
  std::optional<CityRecord> selectedCity_;
  std::weak_ptr<CitiesCatalogPageViewController> detailController_;
  std::shared_ptr<AboutMenuController> aboutMenuController_;
  std::weak_ptr<CitiesCatalogDownloadViewController> downloadController_;
  std::weak_ptr<platform::Slider> downloadingSlider_;
  std::weak_ptr<platform::Label> downloadingLabel_;
  platform::ObserverToken progressObserver_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
