/*
 * Pages through the article pages of a spot list, starting from the spot the user tapped. On load
 * it shows only the selected spot's page; when the user swipes, the data-source methods find the
 * current page's spot in spots_ by equality and build a fresh controller for its neighbour. Each
 * page gets the pager's store and activity and a weak link back to the pager. The pager must be
 * made through create(), which owns it in a shared_ptr and makes it its own data source;
 * shared_from_this in detailArticleControllerForSpot depends on that ownership.
 */
#include "app/screens/DetailArticlePager.h"

#include <algorithm>

#include "app/screens/DetailArticleController.h"

// The constructor sets no data source; create() does that once the object is owned by a
// shared_ptr.
DetailArticlePager::DetailArticlePager(DataManager& store, std::vector<Spot> spots,
                                       std::optional<Spot> selectedSpot,
                                       std::optional<Activity> activity)
    : store_(store),
      spots_(std::move(spots)),
      selectedSpot_(std::move(selectedSpot)),
      activity_(std::move(activity)) {}

std::shared_ptr<DetailArticlePager> DetailArticlePager::create(DataManager& store,
                                                               std::vector<Spot> spots,
                                                               std::optional<Spot> selectedSpot,
                                                               std::optional<Activity> activity) {
  // make_shared gives the shared ownership that shared_from_this needs later when pages are built.
  auto pager = std::make_shared<DetailArticlePager>(store, std::move(spots), std::move(selectedSpot),
                                                    std::move(activity));
  // The pager is its own data source, so the swipe callbacks below run on this same object.
  pager->setDataSource(std::static_pointer_cast<platform::PageViewControllerDataSource>(pager));
  return pager;
}

void DetailArticlePager::viewDidLoad() {
  // Not animated; with no selected spot the list is empty and the pager starts without a page.
  setViewControllers(allControllers(), platform::PageNavigationDirection::Forward, false);
}

std::vector<std::shared_ptr<platform::ViewController>> DetailArticlePager::allControllers() {
  // An absent selected spot gives no pages at all, not a default first spot.
  if (!selectedSpot_) {
    return {};
  }
  return {detailArticleControllerForSpot(*selectedSpot_)};
}

std::optional<Spot> DetailArticlePager::spotBeforeSpot(const Spot& spot) const {
  // std::find uses Spot's equality and stops at the first match, so with duplicates the first
  // copy's neighbours win: in [A, B, A], the spot before the last A is searched from index 0 and
  // gives none.
  const auto found = std::find(spots_.begin(), spots_.end(), spot);
  // A spot that is missing or first has no predecessor; there is no wrap to the end.
  if (found == spots_.end() || found == spots_.begin()) {
    return std::nullopt;
  }
  return *(found - 1);
}

std::optional<Spot> DetailArticlePager::spotAfterSpot(const Spot& spot) const {
  const auto found = std::find(spots_.begin(), spots_.end(), spot);
  // A spot that is missing or last has no successor; for [A, B, C], after C gives none and after B
  // gives C.
  if (found == spots_.end() || found + 1 == spots_.end()) {
    return std::nullopt;
  }
  return *(found + 1);
}

std::shared_ptr<DetailArticleController> DetailArticlePager::detailArticleControllerForSpot(
    const Spot& spot) {
  // Every page uses the article style, an empty author HTML string and the pager's activity.
  auto page = std::make_shared<DetailArticleController>("DetailArticle", store_, spot,
                                                        DetailArticleController::kArticleStyle,
                                                        std::string(), activity_);
  // Requires the pager to be owned by a shared_ptr; a pager built directly with the constructor
  // would fail here.
  page->setPager(std::static_pointer_cast<DetailArticlePager>(shared_from_this()));
  return page;
}

std::shared_ptr<platform::ViewController> DetailArticlePager::viewControllerBefore(
    platform::PageViewController&, platform::ViewController& page) {
  // Pages of any other type get no neighbours, which ends the swipe in that direction.
  auto* article = dynamic_cast<DetailArticleController*>(&page);
  if (article == nullptr) {
    return nullptr;
  }
  const auto before = spotBeforeSpot(article->spot());
  // A new controller is built on each request; nothing is cached between swipes.
  return before ? detailArticleControllerForSpot(*before) : nullptr;
}

std::shared_ptr<platform::ViewController> DetailArticlePager::viewControllerAfter(
    platform::PageViewController&, platform::ViewController& page) {
  auto* article = dynamic_cast<DetailArticleController*>(&page);
  if (article == nullptr) {
    return nullptr;
  }
  const auto after = spotAfterSpot(article->spot());
  return after ? detailArticleControllerForSpot(*after) : nullptr;
}
