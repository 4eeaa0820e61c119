/*
 * Declares the page controller that pages through article pages of a spot list, serving as its own
 * data source. It keeps the spot list, the selected spot and the activity as read-only copies.
 * Neighbour lookups match spots by equality, and each page is built on demand from the shared
 * store.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/core/DataManager.h"
#include "platform/ui/toolkit/PageViewController.h"

class DetailArticleController;

// Pages through the article pages of a spot list, from the spot the user tapped; no
// wrapping at either end.
class DetailArticlePager : public platform::PageViewController,
                           public platform::PageViewControllerDataSource {
 public:
  // Public so make_shared can reach it, but instances should come from create(), which sets the
  // data source and shared ownership.
  DetailArticlePager(DataManager& store, std::vector<Spot> spots, std::optional<Spot> selectedSpot,
                     std::optional<Activity> activity);
  static std::shared_ptr<DetailArticlePager> create(DataManager& store, std::vector<Spot> spots,
                                                    std::optional<Spot> selectedSpot,
                                                    std::optional<Activity> activity);
  const char* className() const override { return "DetailArticlePager"; }

  const std::vector<Spot>& spots() const { return spots_; }
  const std::optional<Spot>& selectedSpot() const { return selectedSpot_; }
  const std::optional<Activity>& activity() const { return activity_; }

  // Returns at most one controller, the selected spot's page.
  std::vector<std::shared_ptr<platform::ViewController>> allControllers();
  // Both lookups return std::nullopt at either end of the list and for a spot not in it.
  std::optional<Spot> spotBeforeSpot(const Spot& spot) const;
  std::optional<Spot> spotAfterSpot(const Spot& spot) const;
  std::shared_ptr<DetailArticleController> detailArticleControllerForSpot(const Spot& spot);

  std::shared_ptr<platform::ViewController> viewControllerBefore(platform::PageViewController&,
                                                                 platform::ViewController& page) override;
  std::shared_ptr<platform::ViewController> viewControllerAfter(platform::PageViewController&,
                                                                platform::ViewController& page) override;

 protected:
  void viewDidLoad() override;

 private:
  // A reference, so the DataManager must outlive the pager and every page it creates.
  DataManager& store_;
  std::vector<Spot> spots_;
  std::optional<Spot> selectedSpot_;
  std::optional<Activity> activity_;
};
