#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/advice/AdviceInfo.h"

class CRoute;
class RouteItem;
class TsAdvisorConfiguration;

// The names and road references of route items as advice says them. An item's texts come
// from the map on first use. The route's other readers hold only its read lock, so a text
// fetched while advising is used at once but stored into its item only by storeInto,
// which the generator calls under the route's write lock once its reading is done.
class RouteItemTexts {
 public:
  // The map's text of a text id when it can be read now; false while it is not.
  using Source = std::function<bool(int32_t textId, std::string& text)>;

  explicit RouteItemTexts(Source source) : source_(std::move(source)) {}

  // The item's name and first road reference as the item holds them or, when not loaded
  // yet, as the map gives them now ("" while the map cannot).
  std::string name(const std::shared_ptr<RouteItem>& item);
  std::string reference(const std::shared_ptr<RouteItem>& item);

  // Stores the texts fetched since the last call into the items that still lack them; the
  // caller holds the route's write lock.
  void storeInto();
  bool hasFetched() const { return !fetched_.empty(); }

 private:
  struct Fetched {
    std::shared_ptr<RouteItem> item;
    bool isReference = false;
    std::string text;
  };
  // The fetched text of the item, null when none was fetched this time.
  const Fetched* findFetched(const RouteItem* item, bool isReference) const;
  std::string fetch(const std::shared_ptr<RouteItem>& item, bool isReference);

  Source source_;
  std::vector<Fetched> fetched_;
};

// How a road reference is taken for advice: as it stands, or as sound files say it, its
// prefix checked against the country's reference words and anything after the number cut.
enum class ReferenceForm { kPlain, kSpelled };

// The road reference of item `index` of the route (items of road type 10 take that of the
// first following item of another type): none without one; with white space removed and,
// spelled, cut before ';' or '/', which may leave an empty text.
AdviceText roadReference(const CRoute& route, std::size_t index, ReferenceForm form,
                         const TsAdvisorConfiguration& configuration, RouteItemTexts& texts);

// The item's plain road reference and its name, joined by one blank; none when both are
// empty.
AdviceText streetName(const CRoute& route, std::size_t index,
                      const TsAdvisorConfiguration& configuration, RouteItemTexts& texts);
