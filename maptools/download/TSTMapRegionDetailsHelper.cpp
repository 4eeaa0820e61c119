/*
 * Maps the region details to stored names for the KVC layer and builds details from a catalog
 * package.
 */
#include "maptools/download/TSTMapRegionDetailsHelper.h"

#include "maptools/catalog/KVCPropertyMakers.h"

const KVCClassInfo& TSTMapRegionDetailsHelper::kvcClassInfo() {
  using Details = TSTMapRegionDetailsHelper;
  // downloadState is stored as a nested TSTMapDownloadState object, while the other properties are
  // plain text or numbers.
  static const KVCClassInfo info{
      "TSTMapRegionDetailsHelper",
      nullptr,
      {
          kvc::text<Details>("code", &Details::code, &Details::setCode),
          kvc::text<Details>("parentCode", &Details::parentCode, &Details::setParentCode),
          kvc::number<Details>("sizeMap", &Details::sizeMap, &Details::setSizeMap),
          kvc::number<Details>("sizeNB", &Details::sizeNB, &Details::setSizeNB),
          kvc::number<Details>("sizeTexture", &Details::sizeTexture, &Details::setSizeTexture),
          kvc::number<Details>("unzipSizeTexture", &Details::unzipSizeTexture,
                               &Details::setUnzipSizeTexture),
          kvc::text<Details>("downloadURLMap", &Details::downloadURLMap,
                             &Details::setDownloadURLMap),
          kvc::text<Details>("downloadURLNB", &Details::downloadURLNB, &Details::setDownloadURLNB),
          kvc::text<Details>("downloadURLTexture", &Details::downloadURLTexture,
                             &Details::setDownloadURLTexture),
          kvc::object<Details, TSTMapDownloadState>("downloadState", &Details::downloadState,
                                                    &Details::setDownloadState),
      },
      [] { return std::make_shared<Details>(); }};
  return info;
}

std::shared_ptr<TSTMapRegionDetailsHelper> TSTMapRegionDetailsHelper::
    mapRegionDetailsHelperWithTSTPackage(const TSTPackage& package) {
  auto details = std::make_shared<TSTMapRegionDetailsHelper>();
  // Links are copied as the catalog gives them. The texture link and sizes come only from a
  // texture part that is present.
  details->setDownloadURLMap(package.file());
  details->setDownloadURLNB(package.nbzip());
  // A map size of 0 leaves sizeMap unset rather than 0. The name-browser size is the package total
  // minus the map size: a total of 120 with a map of 20 gives sizeNB 100, and a map size of 0
  // makes sizeNB the whole total.
  if (package.tsmsize() != 0) {
    details->setSizeMap(package.tsmsize());
  }
  // Signed 64-bit sizes of one catalog cannot overflow in practice; wrapping would still
  // be defined for the unsigned difference.
  details->setSizeNB(static_cast<std::int64_t>(static_cast<std::uint64_t>(package.size()) -
                                               static_cast<std::uint64_t>(package.tsmsize())));
  if (const auto& texture = package.texture()) {
    // A texture part without a file leaves the texture link unset, but its sizes are still copied.
    if (texture->file()) {
      details->setDownloadURLTexture(texture->file());
    }
    details->setSizeTexture(texture->sizebigfile());
    details->setUnzipSizeTexture(texture->unzipsize());
  }
  // downloadState is never set here, so it stays null until a caller provides one.
  details->setCode(package.packageCode());
  details->setParentCode(package.parentCode());
  return details;
}
