/*
 * Decides what a guide page's web view does with each address it is about to load. The constructor
 * resolves the base URL's folder once. decide first checks the page's own schemes, then the
 * outside schemes that need a yes, and only then asks staysInBase. staysInBase resolves the target
 * path and compares it part by part with that folder.
 */
#include "app/screens/LinkPolicy.h"

#include <system_error>

#include "platform/ui/web/WebURL.h"

namespace {

constexpr const char* kExternalLinkTitle = "External link";

// Whether `path` is `folder` or lies below it, both already resolved.
bool isBelow(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // Compares whole parts, not string prefixes, so /a/bc is not below /a/b, while /a/b/c is.
  auto pathPart = path.begin();
  for (auto folderPart = folder.begin(); folderPart != folder.end(); ++folderPart) {
    if (folderPart->empty()) {
      continue;  // the trailing separator of a folder path
    }
    if (pathPart == path.end() || *pathPart != *folderPart) {
      return false;
    }
    ++pathPart;
  }
  return true;
}

std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  // weakly_canonical folds dot-dot parts and follows links in the existing prefix, so a path that
  // climbs out compares by its real place; on error the empty path makes later checks refuse.
  auto canonical = std::filesystem::weakly_canonical(path, error);
  return error ? std::filesystem::path() : canonical;
}

}  // namespace

LinkPolicy::LinkPolicy(Page page, std::string baseURL)
    : page_(page), baseURL_(std::move(baseURL)) {
  if (const auto folder = platform::filePathOfURL(baseURL_)) {
    baseFolder_ = resolved(*folder);
  }
}

LinkDecision LinkPolicy::decide(std::string_view url) const {
  const std::string scheme = platform::urlScheme(url);
  if (scheme == "back") {
    return {LinkAction::Reload, true, {}, {}};
  }
  if (scheme == "profile") {
    return {LinkAction::Profile, true, {}, {}};
  }
  const bool mail = scheme == "mailto";
  const bool telephone = scheme == "tel" && page_ == Page::Article;
  // rfind at 0 is a prefix test, so https and any other scheme starting with http ask too.
  if (scheme.rfind("http", 0) == 0 || mail || telephone) {
    std::string message = "Open this link in Safari?";
    if (mail) {
      message = "Open this link in Mail?";
    } else if (telephone) {
      message = "Call this number?";
    }
    return {LinkAction::Confirm, false, kExternalLinkTitle, std::move(message)};
  }
  if (staysInBase(url)) {
    return {LinkAction::Load, true, {}, {}};
  }
  return {LinkAction::Refuse, false, {}, {}};
}

bool LinkPolicy::staysInBase(std::string_view url) const {
  if (url == "about:blank" || (!baseURL_.empty() && url == baseURL_)) {
    return true;
  }
  if (baseFolder_.empty() || platform::urlScheme(url) != "file") {
    return false;
  }
  const auto path = platform::filePathOfURL(url);
  if (!path) {
    return false;
  }
  const auto target = resolved(*path);
  return !target.empty() && isBelow(target, baseFolder_);
}
