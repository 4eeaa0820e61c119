#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/DataManager.h"
#include "platform/notifications/ObserverToken.h"
#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/ViewController.h"

class SpotCell;
class SpotListPager;

// One page of a spots tab: the spots of the current city that carry one activity, by
// title. A tap opens the article pager over the whole list. The nearby and favourites
// pages specialise it.
class SpotListController : public platform::ViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate {
 public:
  static constexpr double kRowHeight = 70;

  SpotListController(std::string layoutName, DataManager& store, std::optional<Activity> activity,
                     std::weak_ptr<SpotListPager> pager);
  const char* className() const override { return "SpotListController"; }

  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const std::optional<Activity>& activity() const { return activity_; }
  const std::optional<std::vector<Spot>>& spots() const { return spots_; }
  const std::optional<Spot>& currentSpot() const { return currentSpot_; }
  // The container hosting the page.
  std::shared_ptr<SpotListPager> pagerObject() const { return pager_.lock(); }

  virtual void setup();
  void cityChanged();
  void addCategoriesButton();

  // ---- Table.
  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override {
    return kRowHeight;
  }
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath& path) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  // Builds "SpotList", "SpotCell" and "FavoritesListController".
  static void registerLayouts();
  // The layout's outlet.
  void adoptTableView(std::shared_ptr<platform::TableView> table) { tableView_ = std::move(table); }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // Fills a row as every spot list does; the subclasses add to it.
  virtual void configureCell(SpotCell& cell, const platform::IndexPath& path);
  bool hasSpots() const { return spots_ && !spots_->empty(); }
  const Spot* spotAt(const platform::IndexPath& path) const;
  // The view and the table over the content area between the bars.
  void fitToContentArea();

  DataManager& store_;
  std::optional<std::vector<Spot>> spots_;

 private:
  std::shared_ptr<platform::TableView> tableView_;
  std::optional<Activity> activity_;
  std::optional<Spot> currentSpot_;
  std::weak_ptr<SpotListPager> pager_;
  platform::ObserverToken cityObserver_;
};
