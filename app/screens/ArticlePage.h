#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class Spot;
namespace platform {
class DateFormatter;
}

// The fields of a spot that its article page shows, as stored.
struct ArticleFields {
  std::string title;
  std::string subtitle;
  std::string authorurl;
  std::string authorname;
  std::string imagelocation;
  std::string imagetitle;
  std::string text;
  std::string address;
  std::string phone;
  std::string website;
  std::string websiteString;
  std::string opening;
  std::string price;
  std::string priceString;
  std::string publisheddate;

  static ArticleFields of(const Spot& spot);
};

// What the page depends on beyond the spot.
struct ArticleSetting {
  // The current city's image folder; empty without one.
  std::filesystem::path imageFolder;
  // The guide's web site; empty switches the guide-link stripping off.
  std::string guideWebSiteHost;
  // The "Last updated" date's form: the device locale's long date style.
  const platform::DateFormatter* dateFormatter = nullptr;
  // Told of a text the stripping had to leave unchanged.
  std::function<void(std::string_view message)> log;
};

// The article page's HTML, built from the spot's fields without any view. Every field but
// the article text is escaped, so that a record cannot add markup to the page; the text is
// HTML by design, shown in a web view that runs no script and whose links the page's link
// policy decides.
namespace ArticlePage {

// The page's body: title, author, image, text, the details box and the date line.
std::string body(const ArticleFields& fields, const ArticleSetting& setting);

// The template with its one "%@" replaced by the body, literally (nothing here is ever
// read as a format). A template without one gets the body at its end.
std::string fill(std::string_view templateText, std::string_view body);

// The image's reference: its path below the image folder as a URL path, or empty for an
// empty or unsafe name.
std::string imageReference(const std::filesystem::path& imageFolder, std::string_view imagelocation);

}  // namespace ArticlePage
