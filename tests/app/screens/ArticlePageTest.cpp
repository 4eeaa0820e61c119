/*
 * Tests how ArticlePage builds an article: body turns ArticleFields and ArticleSetting into HTML,
 * and fill puts that body into the single slot of the bundled template. Pages for fixture and
 * Monaco spots are compared with golden files after the documents path is replaced by @DOCUMENTS@.
 * One test renders a page in a WebView and checks its layout from link rectangles and pixels.
 * Other tests check that field values are escaped, that image references are built safely, that
 * GuideLinkStripper treats its host literally and in linear time, and that random fields add no
 * markup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "app/screens/ArticlePage.h"
#include "app/screens/GuideLinkStripper.h"
#include "platform/dates/DateFormatter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/TextLayout.h"
#include "platform/ui/web/WebSandbox.h"
#include "platform/ui/web/WebURL.h"
#include "platform/ui/web/WebView.h"
#include "tests/app/core/StoreFixture.h"

namespace {

std::filesystem::path screensFixtures() {
  const char* source = std::getenv("YPK_SOURCE_DIR");
  // With YPK_SOURCE_DIR unset, fixture paths are resolved from the current directory.
  return std::filesystem::path(source == nullptr ? "." : source) / "tests/app/screens";
}

std::string bundledTemplate() {
  return readFile(std::filesystem::path(YPK_APP_RESOURCES) / "article.html");
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains from is not
  // replaced again: "a" with from "a" and to "aa" becomes "aa" after one pass.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The two hand-written spots of the fixture guide "ghent", read through the store.
class ArticlePageTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // A false return from importDataFromArray and from switchToCity counts as success here.
    ASSERT_FALSE(store->importDataFromArray(
        readRecords(screensFixtures() / "fixtures/ghent-spots.json"), "ghent"));
    store->registerCity(city("ghent"));
    ASSERT_FALSE(store->switchToCity("ghent"));
  }

  Spot spot(const std::string& cmsid) {
    auto found = store->objectWithCMSID(cmsid);
    EXPECT_TRUE(found.has_value()) << cmsid;
    return *found;
  }

  std::string page(const std::string& cmsid, const platform::DateFormatter& dates) {
    ArticleSetting setting;
    setting.imageFolder = store->pathForImagesForCity(city("ghent"));
    setting.guideWebSiteHost = "guide.example.org";
    setting.dateFormatter = &dates;
    std::string html =
        ArticlePage::fill(bundledTemplate(), ArticlePage::body(ArticleFields::of(spot(cmsid)), setting));
    // The machine's documents path is replaced with a fixed marker so that the golden files do not
    // depend on where the test runs.
    replaceAll(html, documents().string(), "@DOCUMENTS@");
    return html;
  }

  std::unique_ptr<platform::DateFormatter> english = platform::DateFormatter::longDate("en_US", "UTC");
};

TEST_F(ArticlePageTest, PagesEqualTheGoldenFiles) {
  const std::string full = page("1012", *english);
  EXPECT_EQ(full, readFile(screensFixtures() / "golden/article-full.html"));
  EXPECT_EQ(page("1013", *english), readFile(screensFixtures() / "golden/article-empty.html"));

  // Each expected piece is searched for on its own, so a failure names exactly the piece that is
  // missing from the page.
  for (const char* shown : {
           "Caf\xC3\xA9 &lt;Zo\xC3\xAB&gt; &amp; Co",
           "Start with the house tapas, read",
           "<a href=\"http://guide.example.org/ghent/\">the city page</a>",
           "<a href=\"https://www.example.com/menu\">the menu</a>",
           "<a href=\"http://guide.example.org/ghent/bar-b/\"><b>Bar B</b></a>",
           "<div class=\"web\"><a href=\"http://www.example.org/fr/\">www.example.org/fr</a></div>",
           "Main course \xE2\x82\xAC 10-20",
           "Last updated: April 13, 2015",
       }) {
    EXPECT_NE(full.find(shown), std::string::npos) << shown;
  }
}

TEST_F(ArticlePageTest, AnEmptySpotShowsOnlyTheDetailsTitle) {
  const std::string empty = page("1013", *english);
  EXPECT_NE(empty.find("<div class=\"detailscontainer\"><div class=\"detailstitle\">Details about this "
                       "spot:</div></div></div>"),
            std::string::npos);
  // Without a date, the "Last updated" line is left out entirely, and so are paragraphs.
  EXPECT_EQ(empty.find("Last updated"), std::string::npos);
  EXPECT_EQ(empty.find("<p>"), std::string::npos);
}

TEST_F(ArticlePageTest, OnlyTheDateFollowsTheLocale) {
  const auto german = platform::DateFormatter::longDate("de_DE", "UTC");
  std::string english_page = page("1012", *english);
  std::string german_page = page("1012", *german);
  EXPECT_NE(german_page.find("Last updated: 13. April 2015"), std::string::npos);
  // Once the German date is swapped for the English one the two pages must be equal, which shows
  // that the locale changes nothing but the date.
  replaceAll(german_page, "13. April 2015", "April 13, 2015");
  EXPECT_EQ(german_page, english_page);
}

// Monaco's generated guide, its article of "Stars n Bars" with the spot's image in place.
class MonacoArticleTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    const char* data = std::getenv("YPK_DATA_DIR");
    guide_ = std::filesystem::path(data == nullptr ? "" : data) / "guide";
    // The test is skipped rather than failed when the generated guide is missing.
    if (!std::filesystem::exists(guide_ / "guides/1/articles.json")) {
      GTEST_SKIP() << "no Monaco guide in " << guide_;
    }
    ASSERT_FALSE(store->importDataFromArray(readRecords(guide_ / "guides/1/articles.json"), "monaco"));
    store->registerCity(city("monaco"));
    ASSERT_FALSE(store->switchToCity("monaco"));
    const auto spots = store->spotsForActivity(platform::PlistDictionary{{"id", "0"}});
    ASSERT_TRUE(spots);
    // If several spots share the title, the last one in the list is kept.
    for (const auto& spot : *spots) {
      if (spot.title() == "Stars n Bars") {
        fields_ = ArticleFields::of(spot);
      }
    }
    ASSERT_EQ(fields_.title, "Stars n Bars");
    setting_.imageFolder = store->pathForImagesForCity(city("monaco"));
    setting_.guideWebSiteHost = "guide.example.org";
    setting_.dateFormatter = english_.get();
  }

  std::string html() const { return ArticlePage::fill(bundledTemplate(), ArticlePage::body(fields_, setting_)); }

  std::filesystem::path guide_;
  ArticleFields fields_;
  ArticleSetting setting_;
  std::unique_ptr<platform::DateFormatter> english_ = platform::DateFormatter::longDate("en_US", "UTC");
};

TEST_F(MonacoArticleTest, StarsNBarsEqualsItsGoldenPage) {
  std::string page = html();
  replaceAll(page, documents().string(), "@DOCUMENTS@");
  EXPECT_EQ(page, readFile(screensFixtures() / "golden/article-starsnbars.html"));
}

TEST_F(MonacoArticleTest, StarsNBarsDrawsInsideTheWebViewWithTheTemplatesStyles) {
  std::filesystem::create_directories(setting_.imageFolder);
  // The image is copied into the image folder because the sandbox set below only allows the
  // resources and that folder.
  std::filesystem::copy_file(guide_ / "upload/Monaco/iphone" / fields_.imagelocation,
                             setting_.imageFolder / fields_.imagelocation);
  platform::MainLoop::bindToCurrentThread();

  auto web = std::make_shared<platform::WebView>(platform::Rect{{0, 0}, {320, 568}});
  web->setSandbox(platform::WebSandbox({std::filesystem::path(YPK_APP_RESOURCES), setting_.imageFolder}));
  // The trailing slash makes the template's relative references resolve inside the resources
  // folder.
  web->loadHTMLString(html(), platform::fileURLOfPath(YPK_APP_RESOURCES) + "/");
  platform::MainLoop::runUntil([&] { return !web->isLoading(); }, std::chrono::seconds(20));
  web->layoutIfNeeded();
  const platform::Size content = web->contentSize();
  // The view is stretched to the content height so that the render covers the whole page, and
  // coordinates below content.height can be read.
  web->setFrame({{0, 0}, {320, content.height}});
  web->layoutIfNeeded();
  // Rendering at scale 1 lets link rectangles in points be used directly as pixel coordinates.
  const platform::Bitmap picture = platform::renderView(*web, 1);

  EXPECT_EQ(content.width, 320);
  EXPECT_NE(web->documentText().find("Stars n Bars"), std::string::npos);
  const auto links = web->links();
  // The last link to an address: the website's in the details box follows the text's own.
  const auto linkTo = [&](const std::string& url) {
    // The search runs backwards, so when a URL appears more than once, the occurrence found is the
    // last one.
    const auto found = std::find_if(links.rbegin(), links.rend(),
                                    [&](const platform::WebLink& link) { return link.url == url; });
    return found == links.rend() ? std::optional<platform::Rect>() : std::optional<platform::Rect>(found->rect);
  };
  const auto author = linkTo("profile://karlo.html");
  const auto website = linkTo("http://www.starsnbars.com/fr");
  ASSERT_TRUE(author && website);
  for (const auto& rect : {*author, *website}) {
    EXPECT_GE(rect.origin.y, 0);
    EXPECT_LE(rect.origin.y + rect.size.height, content.height);
    EXPECT_LE(rect.origin.x + rect.size.width, 320);
  }
  // The title comes first, above the author line.
  EXPECT_GT(author->origin.y, 20);
  // Between the author line and the details box the image covers the page's background
  // across its width for most of its height.
  int imageRows = 0;
  // Counts the rows at x = 300 between the author line and the website link whose pixel differs
  // from the page background.
  for (int y = static_cast<int>(author->origin.y + author->size.height); y < website->origin.y; ++y) {
    const auto pixel = picture.pixel(300, y);
    imageRows += pixel[0] != 0xEC || pixel[1] != 0xE9 || pixel[2] != 0xE2;
  }
  EXPECT_GT(imageRows, 120);
  // The details box right of the website line: the template's background colour.
  const auto details = picture.pixel(316, static_cast<int>(website->origin.y + website->size.height / 2));
  EXPECT_EQ((std::array<int, 3>{details[0], details[1], details[2]}), (std::array<int, 3>{170, 200, 51}));
}

}  // namespace

TEST(ArticleTemplate, HoldsExactlyOneSlot) {
  const std::string text = bundledTemplate();
  const auto first = text.find("%@");
  ASSERT_NE(first, std::string::npos);
  // A second "%@" would make fill's result depend on which slot it replaces.
  EXPECT_EQ(text.find("%@", first + 1), std::string::npos);
  // Only the literal slot is replaced: format directives in a body stay as they are.
  EXPECT_EQ(ArticlePage::fill("a%@b%@c", "%s%n%@"), "a%s%n%@b%@c");
}

TEST(ArticleBody, FieldsCannotAddMarkup) {
  ArticleFields fields;
  fields.title = "<script>x()</script>";
  fields.website = "x onmouseover=y()";
  fields.websiteString = "x onmouseover=y()";
  fields.phone = "1\" onclick=\"z";
  fields.authorurl = "profile://a.html";
  fields.authorname = "A";
  const std::string body = ArticlePage::body(fields, {});
  // The title's angle brackets arrive as entities, so no script element is created.
  EXPECT_NE(body.find("<div class=\"title\">&lt;script&gt;x()&lt;/script&gt;</div>"), std::string::npos);
  // The whole website value stays inside a single quoted href, so the onmouseover text remains
  // part of the URL.
  EXPECT_NE(body.find("<a href=\"x onmouseover=y()\">"), std::string::npos);
  // The quotes in the phone number are written as &quot;, so they cannot close the tel: attribute.
  EXPECT_NE(body.find("<a href=\"tel:1&quot; onclick=&quot;z\">"), std::string::npos);
}

TEST(ArticleBody, ImageReferencesAreUrlPathsOfPlainNames) {
  // The folder and the name are percent-encoded as URL path text, so a space becomes %20, '#'
  // becomes %23, '?' becomes %3F and '%' becomes %25.
  EXPECT_EQ(ArticlePage::imageReference("/doc s/a#b/images", "x?y%.jpg"), "/doc%20s/a%23b/images/x%3Fy%25.jpg");
  // Empty names, "." and "..", and names containing a slash all yield an empty reference.
  for (const char* unsafe : {"", ".", "..", "../x.jpg", "a/b.jpg"}) {
    EXPECT_EQ(ArticlePage::imageReference("/images", unsafe), "") << unsafe;
  }
  EXPECT_EQ(ArticlePage::imageReference("", "a.jpg"), "");
}

TEST(ArticleBody, AnUnreadableDateLeavesTheLineOut) {
  const auto dates = platform::DateFormatter::longDate("en_US", "UTC");
  ArticleFields fields;
  fields.publisheddate = "13/04/2015";
  ArticleSetting setting;
  setting.dateFormatter = dates.get();
  // Here the date is in a form the formatter cannot read, and the line is omitted rather than
  // shown with a wrong date.
  EXPECT_EQ(ArticlePage::body(fields, setting).find("Last updated"), std::string::npos);
}

TEST(GuideLinkStripperTest, TheHostIsALiteral) {
  const GuideLinkStripper stripper("guide.example.org");
  std::string error;
  // The '.' in the host must match only itself, so "guideXexample.org" keeps its link.
  EXPECT_EQ(stripper.strip("<a href=\"http://guideXexample.org/a/b/\">t</a>", error),
            "<a href=\"http://guideXexample.org/a/b/\">t</a>");
  EXPECT_EQ(stripper.strip("<a class=\"x\" href=\"http://guide.example.org/a/b/\" id=\"y\">t</a>", error), "t");
  // An empty host strips no links at all.
  EXPECT_EQ(GuideLinkStripper("").strip("<a href=\"http://guide.example.org/a/b/\">t</a>", error),
            "<a href=\"http://guide.example.org/a/b/\">t</a>");
  // A backslash followed by E in the host is matched as plain text like every other character.
  EXPECT_EQ(GuideLinkStripper("a\\Eb").strip("<a href=\"http://a\\Eb/x/y/\">t</a>", error), "t");
  EXPECT_TRUE(error.empty()) << error;
}

TEST(GuideLinkStripperTest, LongTextsStripInLinearTime) {
  const GuideLinkStripper stripper("guide.example.org");
  std::string text;
  for (int link = 0; link < 10000; ++link) {
    text += "<a href=\"http://guide.example.org/c/s" + std::to_string(link) + "/\">L</a> ";
  }
  // About 10000 links fill less than a mebibyte, so resize pads the text with 'x' up to exactly 1
  // << 20 bytes.
  text.resize(1u << 20, 'x');
  std::string error;
  const std::string stripped = stripper.strip(text, error);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(stripped.find("<a "), std::string::npos);
  // An unclosed "<a " over a mebibyte of text without ">" must not run away either.
  const std::string hostile = "<a " + std::string(1u << 20, 'h');
  // An opening "<a " that is never closed is left as it is.
  EXPECT_EQ(stripper.strip(hostile, error), hostile);
}

// Random markup, quotes, references and broken UTF-8 in every field but the text: the page
// keeps exactly the tags and attributes of its formats.
TEST(ArticleBody, RandomFieldsAddNoElementOrAttribute) {
  // A fixed seed makes every round repeat identically from one run to the next.
  std::mt19937 random(20261213);
  const std::string pieces[] = {"<", ">", "\"", "'", "&", "&amp;", "&#60;", "<script>", "</div>",
                                "onclick=", "\xC3", "\xFF", std::string(1, '\0'), "a", " ", "\xE2\x82"};
  auto randomText = [&] {
    std::string text;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      text += pieces[random() % std::size(pieces)];
    }
    return text;
  };
  // Counts the characters that can open or close a tag or an attribute value.
  auto structure = [](const std::string& html) {
    return std::count_if(html.begin(), html.end(), [](char c) { return c == '<' || c == '>' || c == '"'; });
  };
  const auto dates = platform::DateFormatter::longDate("en_US", "UTC");
  ArticleSetting setting;
  setting.imageFolder = "/images";
  setting.dateFormatter = dates.get();
  for (int round = 0; round < 20000; ++round) {
    ArticleFields fields;
    for (std::string* field : {&fields.title, &fields.subtitle, &fields.authorurl, &fields.authorname,
                               &fields.imagelocation, &fields.imagetitle, &fields.address, &fields.phone,
                               &fields.website, &fields.websiteString, &fields.opening, &fields.price,
                               &fields.priceString}) {
      *field = randomText();
    }
    // Even rounds carry a valid date, so the date line is tested both when present and when
    // absent.
    fields.publisheddate = round % 2 == 0 ? "2015-04-13T08:30:00Z" : randomText();
    ArticleFields plain = fields;
    // imagelocation and publisheddate stay as they are in plain, because they decide whether the
    // image and date lines appear. Every other non-empty field becomes "x", so the structure
    // counts differ only if a random field added markup.
    for (std::string* field : {&plain.title, &plain.subtitle, &plain.authorurl, &plain.authorname,
                               &plain.imagetitle, &plain.address, &plain.phone, &plain.website,
                               &plain.websiteString, &plain.opening, &plain.price, &plain.priceString}) {
      if (!field->empty()) {
        *field = "x";
      }
    }
    const std::string body = ArticlePage::body(fields, setting);
    ASSERT_EQ(structure(body), structure(ArticlePage::body(plain, setting))) << body;
    // validUTF8 must return the body unchanged, so no broken byte sequence from a field reaches
    // the page.
    ASSERT_EQ(platform::validUTF8(body), body);
  }
}
