#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/Common/search/TSFoursquareSearchResult.h"
#include "TSMapsFramework/TSMaps/Common/places/TSMapPOI.h"
#include "TSMapsFramework/TSMaps/Common/places/TSPOIData.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteAdvice.h"
#include "TSMapsFramework/TSMaps/Common/search/TSSearchResult.h"
#include "TSMapsFramework/TSMaps/Common/search/TSSearchResultParent.h"
#include "TSMapsFramework/TSMaps/Common/search/TSTripAdvisorSearchResult.h"
#include "shared/vxcc/advice/VXAdviceInfoExport.h"
#include "shared/vxcc/overlays/places/VXCustomPOIInfo.h"
#include "shared/vxcc/overlays/places/VXMapPOIInfo.h"
#include "shared/vxcc/overlays/places/VXPOIData.h"
#include "shared/vxcc/search/VXMapSearchObject.h"
#include "shared/vxcc/search/VXResultsParents.h"

// Turns the engine's records into the kit's values: search results with their online
// details, route advice, map places and the place-category tables; and an annotation
// into the engine's custom place record. Texts of the records are UTF-8 and kept byte
// for byte; an empty text leaves the kit's default unless said otherwise. Safe from any
// thread.
class TSMapUtils {
 public:
  // A new empty result of the class for a search callback type: 3 travel guide, 6 and 7
  // TripAdvisor, 8 and 9 Foursquare, any other a plain result.
  static std::shared_ptr<TSSearchResult> defaultSearchResult(int searchCallbackType);
  static std::shared_ptr<TSSearchResult> searchResult(const VXMapSearchObject& record,
                                                      int searchCallbackType);
  // Each fills the result only from details of its own provider.
  static void setupTripAdvisorSearchResultInfo(TSTripAdvisorSearchResult& result,
                                               const VXMapSearchObject& record);
  static void setupFoursquareSearchResultInfo(TSFoursquareSearchResult& result,
                                              const VXMapSearchObject& record);
  static std::vector<std::shared_ptr<TSSearchResultParent>> parentObjectList(
      const std::vector<VXResultsParents>& parents);
  static std::shared_ptr<TSSearchResultParent> parentObject(const VXResultsParents& parent);

  // The category tables, built once per process from the current style's categories.
  static void createCategoriesDictionaries();
  // From each main category to its categories, in ascending order.
  static const std::map<int, std::vector<int>>& categoriesDictionary();
  // Null for a category the tables do not hold.
  static std::shared_ptr<const TSPOIData> mainCategoryForCategory(int category);
  static std::optional<std::vector<int>> subcategoriesForCategory(long mainCategory);
  // The map the tables are built from instead of the engine's; only before first use.
  static void setPOIDataMapForTesting(std::map<uint32_t, VXPOIData> categories);

  static std::shared_ptr<TSRouteAdvice> routeAdvice(const VXAdviceInfoExport& advice);
  // 1 for 1, 0 for anything else.
  static int sortSearchType(int sortType);
  static std::shared_ptr<TSMapPOI> mapPOI(const VXMapPOIInfo& place);
  // The annotation as a custom place that takes no part in clustering.
  static VXCustomPOIInfo customPOIFromTSAnnotation(const TSAnnotation& annotation);
};
