/*
 * Reads a catalog layout (a package list and a world tree) from JSON, merges it with the packages
 * just compiled, and writes the package catalog JSON. readCatalogLayout yields named entries
 * without files. catalogEntries attaches each compiled package's sizes and box to the layout
 * entries with the same code, or appends a new entry. packageCatalogJson turns each entry into a
 * package object, with file fields only where files are known, and adds the world tree exactly as
 * it was read.
 */
#include "tools/mapc/compile/PackageCatalog.h"

#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

namespace mapc {

namespace {

bool fail(std::string& error, const std::string& reason) {
  error = reason;
  return false;
}

Json::Value packageJson(const CatalogEntry& entry) {
  Json::Value package(Json::objectValue);
  package["packageCode"] = entry.code;
  package["type"] = entry.type;
  Json::Value& languages = package["languages"] = Json::Value(Json::arrayValue);
  for (const auto& [language, name] : entry.names) {
    Json::Value element(Json::objectValue);
    element["lngCode"] = language;
    element["tlName"] = name;
    languages.append(element);
  }
  if (!entry.files) {
    return package;
  }
  // The sizes are sums: with mapBytes 100, archiveBytes 40 and indexBytes 30, size is 140 and
  // unzipsize is 130. Every path is built from the package code.
  const CatalogFiles& files = *entry.files;
  const std::string& code = entry.code;
  package["file"] = "package/" + code + ".tsm";
  package["tsmsize"] = Json::Int64(files.mapBytes);
  package["size"] = Json::Int64(files.mapBytes + files.archiveBytes);
  package["unzipsize"] = Json::Int64(files.mapBytes + files.indexBytes);
  package["nbzip"] = "package/nb_files/" + code + ".zip";
  // The texture package is listed both as the texture file and as the big file, with one size in
  // all four size fields.
  Json::Value& texture = package["texture"] = Json::Value(Json::objectValue);
  texture["file"] = "package/textures/" + code + ".txg";
  texture["size"] = Json::Int64(files.textureBytes);
  texture["unzipsize"] = Json::Int64(files.textureBytes);
  texture["texturesbigfile"] = "package/textures/" + code + ".txg";
  texture["sizebigfile"] = Json::Int64(files.textureBytes);
  Json::Value& box = package["bbox"] = Json::Value(Json::objectValue);
  box["longMin"] = files.west;
  box["longMax"] = files.east;
  box["latMin"] = files.south;
  box["latMax"] = files.north;
  return package;
}

}  // namespace

bool readCatalogLayout(const std::filesystem::path& file, CatalogLayout& layout,
                       std::string& error) {
  // Any malformed package or name stops the read with an error, but the entries read before it
  // stay in `layout.packages`.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return fail(error, "cannot read the catalog layout " + file.string());
  }
  Json::CharReaderBuilder builder;
  Json::Value root;
  std::string reason;
  if (!Json::parseFromStream(builder, in, &root, &reason) || !root.isObject()) {
    return fail(error, "the catalog layout " + file.string() + " is not a JSON object " + reason);
  }
  const Json::Value& packages = root["packages"];
  if (!packages.isArray()) {
    return fail(error, "the catalog layout has no \"packages\" list");
  }
  for (const Json::Value& package : packages) {
    // type must be a non-negative integer, and names keep the order they have in the file.
    if (!package.isObject() || !package["packageCode"].isString() ||
        !package["type"].isUInt() || !package["languages"].isArray()) {
      return fail(error, "a package of the catalog layout lacks its code, type or languages");
    }
    CatalogEntry entry;
    entry.code = package["packageCode"].asString();
    entry.type = package["type"].asUInt();
    for (const Json::Value& language : package["languages"]) {
      if (!language["lngCode"].isString() || !language["tlName"].isString()) {
        return fail(error, "a name of " + entry.code + " in the catalog layout is not a text");
      }
      entry.names.emplace_back(language["lngCode"].asString(), language["tlName"].asString());
    }
    layout.packages.push_back(std::move(entry));
  }
  // The world tree is copied as it is, without checking its contents.
  if (!root["world"].isObject()) {
    return fail(error, "the catalog layout has no \"world\" tree");
  }
  layout.world = root["world"];
  return true;
}

std::vector<CatalogEntry> catalogEntries(
    const CatalogLayout& layout, const std::vector<std::pair<std::string, CatalogFiles>>& compiled) {
  // Layout entries keep their order, and compiled packages the layout does not name are appended
  // in `compiled` order. When several layout entries share a code, each of them gets the files.
  std::vector<CatalogEntry> entries = layout.packages;
  for (const auto& [code, files] : compiled) {
    bool named = false;
    for (CatalogEntry& entry : entries) {
      if (entry.code == code) {
        entry.files = files;
        named = true;
      }
    }
    if (!named) {
      CatalogEntry entry;
      entry.code = code;
      entry.files = files;
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

std::string packageCatalogJson(const std::string& version, const std::vector<CatalogEntry>& entries,
                               const Json::Value& world) {
  Json::Value root(Json::objectValue);
  root["version"] = version;
  root["xmlVersion"] = "1";
  Json::Value& packages = root["packages"] = Json::Value(Json::arrayValue);
  for (const CatalogEntry& entry : entries) {
    packages.append(packageJson(entry));
  }
  root["world"] = world;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = " ";
  // Numbers, such as the box degrees, are written with 15 significant digits.
  builder["precision"] = 15;
  return Json::writeString(builder, root) + "\n";
}

}  // namespace mapc
