/*
 * Turns a spot into the HTML of its article page without any view: ArticleFields::of copies the
 * stored fields out of the spot, body writes them into markup, and fill places that markup into a
 * page template. Every field except the article text goes through escaped first; the text instead
 * passes through GuideLinkStripper, and the image name is resolved against the setting's image
 * folder.
 */
#include "app/screens/ArticlePage.h"

#include "app/core/HttpDates.h"
#include "app/core/Spot.h"
#include "app/screens/GuideLinkStripper.h"
#include "platform/dates/DateFormatter.h"
#include "platform/files/FileOperations.h"
#include "platform/text/HtmlEscape.h"
#include "platform/ui/toolkit/TextLayout.h"
#include "platform/ui/web/WebURL.h"

namespace {

// Field text as it may appear in the page: valid UTF-8 (invalid bytes and NUL as U+FFFD)
// with every markup character written as a reference.
std::string escaped(std::string_view text) {
  // validUTF8 runs before escapeHtml, so the escaping only ever sees well-formed text.
  return platform::escapeHtml(platform::validUTF8(text));
}

}  // namespace

// Each field is read under its own key, except websiteString and priceString, which are taken from
// the spot's own methods.
ArticleFields ArticleFields::of(const Spot& spot) {
  ArticleFields fields;
  fields.title = spot.text("title");
  fields.subtitle = spot.text("subtitle");
  fields.authorurl = spot.text("authorurl");
  fields.authorname = spot.text("authorname");
  fields.imagelocation = spot.text("imagelocation");
  fields.imagetitle = spot.text("imagetitle");
  fields.text = spot.text("text");
  fields.address = spot.text("address");
  fields.phone = spot.text("phone");
  fields.website = spot.text("website");
  fields.websiteString = spot.websiteString();
  fields.opening = spot.text("opening");
  fields.price = spot.text("price");
  fields.priceString = spot.priceString();
  fields.publisheddate = spot.text("publisheddate");
  return fields;
}

namespace ArticlePage {

std::string imageReference(const std::filesystem::path& imageFolder,
                           std::string_view imagelocation) {
  // An empty folder or a name that isn't a plain path component gives an empty reference, which
  // body then writes as an empty src.
  if (imageFolder.empty() || !platform::isPlainPathComponent(imagelocation)) {
    return {};
  }
  constexpr std::string_view kFileScheme = "file://";
  return platform::fileURLOfPath(imageFolder / std::string(imagelocation))
      .substr(kFileScheme.size());
}

std::string body(const ArticleFields& fields, const ArticleSetting& setting) {
  std::string html = "<div class=\"articlecontainer\">";
  html += "<div class=\"title\">" + escaped(fields.title) + "</div><div class=\"subtitle\">" +
          escaped(fields.subtitle) + "</div>";
  html += "<div class=\"author\">by <a href=\"" + escaped(fields.authorurl) + "\">" +
          escaped(fields.authorname) + "</a></div>";
  html += "<div class=\"image\"><img src=\"" +
          escaped(imageReference(setting.imageFolder, fields.imagelocation)) +
          "\" width=\"320\"></div><div class=\"caption\">Image by " + escaped(fields.imagetitle) +
          "</div>";
  if (!fields.text.empty()) {
    std::string error;
    // The text is made valid UTF-8 but not escaped; whatever strip returns is appended even when
    // it reports an error, which is only logged, and only when a log callback is set.
    html += GuideLinkStripper(setting.guideWebSiteHost)
                .strip(platform::validUTF8(fields.text), error);
    if (!error.empty() && setting.log) {
      setting.log("Article text kept with its guide links: " + error);
    }
  }
  html += "</div>";
  html += "<div class=\"detailsbackground\"><div class=\"detailscontainer\">";
  html += "<div class=\"detailstitle\">Details about this spot:</div>";
  if (!fields.address.empty()) {
    html += "<div class=\"address\">" + escaped(fields.address) + "</div>";
  }
  if (!fields.phone.empty()) {
    html += "<div class=\"phone\"><a href=\"tel:" + escaped(fields.phone) + "\">" +
            escaped(fields.phone) + "</a></div>";
  }
  // The link needs both the address and its display string; the price, by contrast, is checked on
  // its stored value but shown as priceString.
  if (!fields.website.empty() && !fields.websiteString.empty()) {
    html += "<div class=\"web\"><a href=\"" + escaped(fields.website) + "\">" +
            escaped(fields.websiteString) + "</a></div>";
  }
  if (!fields.opening.empty()) {
    html += "<div class=\"openingtimes\">" + escaped(fields.opening) + "</div>";
  }
  if (!fields.price.empty()) {
    html += "<div class=\"price\">" + escaped(fields.priceString) + "</div>";
  }
  html += "</div></div>";
  if (!fields.publisheddate.empty() && setting.dateFormatter != nullptr) {
    // A date that cannot be read leaves the line out rather than showing an empty date.
    if (const auto date = dateFromISO8601(fields.publisheddate)) {
      html += "<div class=\"published\">Last updated: " +
              escaped(setting.dateFormatter->format(*date)) + "</div>";
    }
  }
  return html;
}

std::string fill(std::string_view templateText, std::string_view body) {
  constexpr std::string_view kSlot = "%@";
  std::string page;
  // Only the first "%@" is replaced; any later one stays in the page as text. For "<p>%@</p>" and
  // the body "x" the page is "<p>x</p>".
  const auto slot = templateText.find(kSlot);
  if (slot == std::string_view::npos) {
    page.assign(templateText);
    page.append(body);
    return page;
  }
  page.reserve(templateText.size() + body.size());
  page.append(templateText.substr(0, slot));
  page.append(body);
  page.append(templateText.substr(slot + kSlot.size()));
  return page;
}

}  // namespace ArticlePage
