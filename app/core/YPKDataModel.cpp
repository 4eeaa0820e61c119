/*
 * Builds the store model: one entity with 21 text attributes, latitude and longitude as doubles,
 * and a transient distance. The 23 stored attributes match the header's count.
 */
#include "app/core/YPKDataModel.h"

using platform::AttributeKind;

// Each call returns a new shared model. Attribute names are added in the listed order, with the
// doubles and the transient last.
std::shared_ptr<const platform::ManagedObjectModel> makeYPKDataModel() {
  std::vector<platform::AttributeDescription> attributes;
  for (const char* name :
       {"cmsid",          "title",         "subtitle",   "activities", "area",
        "food",           "imagelocation", "imagetitle", "authorname", "authorurl",
        "authorusername", "text",          "address",    "website",    "articleurl",
        "publisheddate",  "phone",         "price",      "currency",   "pricedescription",
        "opening"}) {
    attributes.push_back({name, AttributeKind::Text});
  }
  attributes.push_back({"latitude", AttributeKind::Double});
  attributes.push_back({"longitude", AttributeKind::Double});
  attributes.push_back({"distance", AttributeKind::Transient});
  return std::make_shared<platform::ManagedObjectModel>(
      "YPKData", std::vector<platform::EntityDescription>{
                     platform::EntityDescription(kSpotEntity, attributes)});
}
