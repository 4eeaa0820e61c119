/*
 * Declares the "More" menu controller, which is its own table data source, table delegate and
 * share delegate. The row constants fix the table's shape: seven rows, 51 points high, with share
 * at index 3 and login at index 6. The row table in the .cpp must follow the same positions.
 * tableView_ is set only by the "AboutMenu" layout that registerLayouts adds, so that layout must
 * be registered before the view loads.
 */
#pragma once

#include <memory>

#include "platform/sharing/Sharing.h"
#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/ViewController.h"

class DataManager;

// The "More" menu of the cities list: the information pages, sharing the application,
// rating it and the picker login.
class AboutMenuController : public platform::ViewController,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate,
                            public platform::ShareDelegate {
 public:
  static constexpr double kRowHeight = 51;
  static constexpr int kRowCount = 7;
  static constexpr int kShareRow = 3;
  static constexpr int kLoginRow = 6;

  explicit AboutMenuController(DataManager& store);
  const char* className() const override { return "AboutMenuController"; }

  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

  void showPageWithFilename(const std::string& filename);
  void share();
  void rate();
  void validateUser();
  void setup() {}

  bool aboutToShareItem(platform::ShareItem& item, platform::SharerKind sharer) override;

  // ---- Table.
  int numberOfRows(platform::TableView&, int) override { return kRowCount; }
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override {
    return kRowHeight;
  }
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath& path) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  // Builds "AboutMenu".
  static void registerLayouts();

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

 private:
  // Held by reference: the DataManager must outlive this controller and the pages it creates.
  DataManager& store_;
  std::shared_ptr<platform::TableView> tableView_;
};
