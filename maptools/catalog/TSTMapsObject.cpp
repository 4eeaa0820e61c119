/*
 * Builds a package catalog from JSON text in two passes. convertFromJSON first reads the versions
 * and turns each object in the packages array into a TSTPackage with a weak link to the catalog,
 * dropping any without a usable code. setPackages then indexes the packages by code. Only once
 * that index exists does linkWorld walk the continents, countries, states and cities of the world
 * object. It uses packageForCode to add child codes to parents and to set each child's parent
 * code. Missing keys and values of the wrong kind read as none or 0 instead of failing.
 */
#include "maptools/catalog/TSTMapsObject.h"

#include <cstdio>

#include "maptools/catalog/JsonValues.h"
#include "platform/files/FileOperations.h"
#include "platform/json/JsonValue.h"
#include "platform/text/UnicodeText.h"

namespace {

using json_values::elements;
using json_values::member;
using platform::PlistValue;

// A missing key, or a value that is not a number, boolean or text, reads 0.
std::int64_t int64Of(const PlistValue* object, std::string_view key) {
  return json_values::int64(member(object, key)).value_or(0);
}

std::optional<std::string> textOf(const PlistValue* object, std::string_view key) {
  return json_values::text(member(object, key));
}

// A texture value that is not an object gives none, so a package without one holds a null texture.
std::shared_ptr<TSTTexture> textureOf(const PlistValue* object) {
  if (object == nullptr || object->get<platform::PlistDictionary>() == nullptr) {
    return nullptr;
  }
  auto texture = std::make_shared<TSTTexture>();
  texture->setFile(textOf(object, "file"));
  texture->setSize(int64Of(object, "size"));
  texture->setUnzipsize(int64Of(object, "unzipsize"));
  texture->setTexturesbigfile(textOf(object, "texturesbigfile"));
  texture->setSizebigfile(int64Of(object, "sizebigfile"));
  return texture;
}

std::shared_ptr<TSTElevation> elevationOf(const PlistValue* object) {
  if (object == nullptr || object->get<platform::PlistDictionary>() == nullptr) {
    return nullptr;
  }
  auto elevation = std::make_shared<TSTElevation>();
  elevation->setFile(textOf(object, "file"));
  elevation->setSize(int64Of(object, "size"));
  elevation->setUnzipsize(int64Of(object, "unzipsize"));
  return elevation;
}

std::shared_ptr<TSTBBox> bboxOf(const PlistValue* object) {
  if (object == nullptr || object->get<platform::PlistDictionary>() == nullptr) {
    return nullptr;
  }
  // Missing bounds read 0.0, so a partly filled box is kept with zeros.
  const auto degrees = [object](std::string_view key) {
    return json_values::real(member(object, key)).value_or(0.0);
  };
  auto box = std::make_shared<TSTBBox>();
  box->setLongMin(degrees("longMin"));
  box->setLongMax(degrees("longMax"));
  box->setLatMin(degrees("latMin"));
  box->setLatMax(degrees("latMax"));
  return box;
}

std::shared_ptr<TSTPackage> packageOf(const PlistValue& object,
                                      const std::shared_ptr<TSTMapsObject>& catalog) {
  // The package holds the catalog weakly, so this link does not keep the catalog alive.
  auto package = std::make_shared<TSTPackage>();
  package->setMapsObject(catalog);
  package->setPackageCode(textOf(&object, "packageCode"));
  package->setType(json_values::uint32(member(&object, "type")).value_or(0));
  std::vector<std::shared_ptr<TSTLanguage>> languages;
  for (const PlistValue& element : elements(member(&object, "languages"))) {
    // Language entries that are not objects are skipped. The rest keep their order, which
    // nameForLanguageCode relies on to find the first match.
    if (element.get<platform::PlistDictionary>() == nullptr) {
      continue;
    }
    auto language = std::make_shared<TSTLanguage>();
    language->setLngCode(textOf(&element, "lngCode"));
    language->setTlName(textOf(&element, "tlName"));
    languages.push_back(std::move(language));
  }
  package->setLanguages(std::move(languages));
  package->setFile(textOf(&object, "file"));
  package->setTsmsize(int64Of(&object, "tsmsize"));
  package->setSize(int64Of(&object, "size"));
  package->setUnzipsize(int64Of(&object, "unzipsize"));
  package->setNbzip(textOf(&object, "nbzip"));
  package->setTexture(textureOf(member(&object, "texture")));
  package->setElevation(elevationOf(member(&object, "elevation")));
  package->setBbox(bboxOf(member(&object, "bbox")));
  return package;
}

// Links a node of the world tree to its parent: the code joins the parent package's
// child codes (when that package exists), and the node's package takes the parent code.
void link(const TSTMapsObject& catalog, const std::string& parentCode,
          const std::optional<std::string>& code) {
  if (!code) {
    return;
  }
  // When the parent code names no package, the child code is recorded nowhere, yet the child still
  // gets the parent code below.
  if (auto parent = catalog.packageForCode(parentCode)) {
    parent->addChildCode(*code);
  }
  if (auto package = catalog.packageForCode(code)) {
    package->setParentCode(parentCode);
  }
}

void linkCities(const TSTMapsObject& catalog, const PlistValue* cities,
                const std::string& parentCode) {
  for (const PlistValue& city : elements(cities)) {
    link(catalog, parentCode, textOf(&city, "cityCode"));
  }
}

// A node without a text code is skipped with everything below it.
void linkWorld(const TSTMapsObject& catalog, const PlistValue* world) {
  for (const PlistValue& continent : elements(member(world, "continents"))) {
    const auto continentCode = textOf(&continent, "continentCode");
    if (!continentCode) {
      continue;
    }
    for (const PlistValue& country : elements(member(&continent, "countries"))) {
      const auto countryCode = textOf(&country, "countryCode");
      if (!countryCode) {
        continue;
      }
      link(catalog, *continentCode, countryCode);
      // Cities listed directly under a country link to the country; cities under a state link to
      // that state.
      linkCities(catalog, member(&country, "cityCodes"), *countryCode);
      for (const PlistValue& state : elements(member(&country, "stateCodes"))) {
        const auto stateCode = textOf(&state, "stateCode");
        if (!stateCode) {
          continue;
        }
        link(catalog, *countryCode, stateCode);
        linkCities(catalog, member(&state, "cityCodes"), *stateCode);
      }
    }
  }
}

}  // namespace

std::shared_ptr<TSTMapsObject> TSTMapsObject::convertFromJSON(std::string_view text) {
  auto catalog = std::make_shared<TSTMapsObject>();
  if (!platform::isValidUtf8(text)) {
    return catalog;
  }
  const auto root = platform::parseJson(text);
  // A top level that is an array or a scalar gives the same empty catalog.
  if (!root || root->get<platform::PlistDictionary>() == nullptr) {
    return catalog;
  }
  catalog->setVersion(textOf(&*root, "version"));
  catalog->setXmlVersion(textOf(&*root, "xmlVersion"));
  std::vector<std::shared_ptr<TSTPackage>> packages;
  std::size_t leftOut = 0;
  for (const PlistValue& element : elements(member(&*root, "packages"))) {
    if (element.get<platform::PlistDictionary>() == nullptr) {
      continue;
    }
    auto package = packageOf(element, catalog);
    // A package left out here is missing from the index, so world links that name its code find
    // nothing.
    if (!package->packageCode() || !platform::isPlainPathComponent(*package->packageCode())) {
      ++leftOut;
      continue;
    }
    packages.push_back(std::move(package));
  }
  if (leftOut > 0) {
    std::fprintf(stderr,
                 "TSTMapsObject: %zu catalog package(s) without a code that can name a folder "
                 "left out\n",
                 leftOut);
  }
  // This must run before linkWorld, because every link looks up packages through the index that
  // setPackages builds.
  catalog->setPackages(std::move(packages));
  linkWorld(*catalog, member(&*root, "world"));
  return catalog;
}

std::shared_ptr<TSTPackage> TSTMapsObject::packageForCode(
    const std::optional<std::string>& code) const {
  if (!code) {
    return nullptr;
  }
  const auto found = byCode_.find(*code);
  return found == byCode_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<TSTPackage>> TSTMapsObject::packagesForType(std::uint32_t type) const {
  std::vector<std::shared_ptr<TSTPackage>> found;
  for (const auto& package : packages_) {
    // The stored number is compared exactly, so a type read as 0 from bad input matches country.
    if (package != nullptr && package->type() == type) {
      found.push_back(package);
    }
  }
  return found;
}

void TSTMapsObject::setPackages(std::vector<std::shared_ptr<TSTPackage>> packages) {
  packages_ = std::move(packages);
  // Clearing first means a second call rebuilds the index from the new list only.
  byCode_.clear();
  for (const auto& package : packages_) {
    if (package != nullptr && package->packageCode()) {
      byCode_.emplace(*package->packageCode(), package);  // the first of a code stays
    }
  }
}
