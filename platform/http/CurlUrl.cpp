/*
 * Wraps a libcurl URL handle. parse builds one from an absolute address, and resolve parses a base
 * and then sets a reference onto it with redirect flags. part copies one component into a
 * std::string and frees libcurl's copy. Any failed step gives an object holding null, which tests
 * false and whose part returns nullopt.
 */
#include "platform/http/CurlUrl.h"

namespace platform {
namespace {

// A NUL would end the text early for libcurl and leave the rest unchecked.
bool holdsNul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

}  // namespace

CurlUrl CurlUrl::parse(std::string_view address) {
  CURLU* handle = curl_url();
  if (handle == nullptr || holdsNul(address) ||
      curl_url_set(handle, CURLUPART_URL, std::string(address).c_str(), CURLU_NON_SUPPORT_SCHEME) !=
          CURLUE_OK) {
    // curl_url_cleanup does nothing with a null handle, so this line also covers a failed curl_url
    // allocation.
    curl_url_cleanup(handle);
    return CurlUrl(nullptr);
  }
  return CurlUrl(handle);
}

CurlUrl CurlUrl::resolve(std::string_view base, std::string_view reference) {
  CurlUrl url = parse(base);
  // The flags libcurl itself follows a redirect with.
  if (!url || holdsNul(reference) ||
      curl_url_set(url.handle_, CURLUPART_URL, std::string(reference).c_str(),
                   CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    // The parsed base in url is freed by its destructor when this empty object is returned.
    return CurlUrl(nullptr);
  }
  return url;
}

CurlUrl::CurlUrl(CurlUrl&& other) noexcept : handle_(other.handle_) {
  other.handle_ = nullptr;
}

CurlUrl::~CurlUrl() {
  curl_url_cleanup(handle_);
}

std::optional<std::string> CurlUrl::part(CURLUPart which, unsigned flags) const {
  char* text = nullptr;
  if (handle_ == nullptr || curl_url_get(handle_, which, &text, flags) != CURLUE_OK ||
      text == nullptr) {
    return std::nullopt;
  }
  // The text belongs to libcurl, so it is copied before curl_free releases it.
  std::string copy(text);
  curl_free(text);
  return copy;
}

}  // namespace platform
