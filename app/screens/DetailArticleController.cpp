/*
 * Shows one guide spot as an HTML article in a web view above a tab bar of map, share and favorite
 * actions, or, in the profile style, shows given author HTML with the bar hidden. The layout
 * builder creates the views and hands them to the controller through its fields. viewDidLoad wires
 * the delegates and chooses which bottom constraint of the web view is active by style, and
 * viewWillAppear calls setup, which reloads the page each time it appears. Links the web view asks
 * to open are sorted by LinkPolicy into a reload, a pushed profile page or a confirmation. Leaving
 * the app for Maps or an outside address goes through confirm, and the pending address or map item
 * is opened only when the second button is chosen.
 */
#include "app/screens/DetailArticleController.h"

#include <fstream>
#include <iterator>

#include "app/core/DiagnosticLog.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/core/YPKScreens.h"
#include "app/map/MapVectorController.h"
#include "app/screens/ArticlePage.h"
#include "app/screens/DetailArticlePager.h"
#include "app/screens/GuideLook.h"
#include "app/screens/GuidePageSandbox.h"
#include "app/screens/ProfilePage.h"
#include "app/service/ApplicationSettings.h"
#include "platform/appfolders/Bundle.h"
#include "platform/dates/DateFormatter.h"
#include "platform/locale/PreferredLanguages.h"
#include "platform/text/HtmlEscape.h"
#include "platform/text/PercentEncoding.h"
#include "platform/text/TextNumbers.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/Layouts.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/TabBarController.h"
#include "platform/ui/web/WebURL.h"

namespace {

constexpr const char* kTemplateName = "article.html";
// 1u << 20 is 1,048,576 bytes; a template file larger than that is replaced by the fallback text.
constexpr std::uintmax_t kTemplateMaxBytes = 1u << 20;
// Index of the tab the tab bar controller switches to when the spot is shown on the offline map.
constexpr std::size_t kMapTab = 1;

struct TabLook {
  int tag;
  const char* title;
  const char* image;
};

// The order becomes the tab bar's item order; updateFavoriteTab treats the last item as the
// favorite tab, so the favorite entry must stay last.
constexpr TabLook kTabs[] = {
    {DetailArticleController::kMapOfflineTag, "On map", "tabmapoffline.png"},
    {DetailArticleController::kMapOnlineTag, "Maps app", "tabmaponline.png"},
    {DetailArticleController::kShareTag, "Share", "tabshare.png"},
    {DetailArticleController::kFavoriteTag, "Favorite", "tabfavoriteoff.png"},
};

// The trailing slash lets relative names in the article template resolve inside the resource
// folder.
std::string bundleURL() {
  return platform::fileURLOfPath(platform::Bundle::main().resourcePath()) + "/";
}

// The template as shipped, read anew for each page (it is small and may change in a
// development bundle).
std::string articleTemplate() {
  // A missing resource yields the short fallback text "%@", which ArticlePage::fill then receives
  // in place of the template.
  const auto path = platform::Bundle::main().pathForResource(kTemplateName);
  if (!path) {
    return "%@";
  }
  // If the file cannot be opened the stream yields nothing and an empty template is returned, not
  // the fallback.
  std::ifstream in(*path, std::ios::binary);
  std::string text;
  text.assign(std::istreambuf_iterator<char>(in), {});
  // The size is checked only after the whole file has been read into memory.
  if (text.size() > kTemplateMaxBytes) {
    return "%@";
  }
  return text;
}

// Null when there is no application delegate; callers check before using it.
YPKScreens* screens() {
  auto* delegate = YPK2AppDelegate::appDelegate();
  return delegate != nullptr ? delegate->screens() : nullptr;
}

}  // namespace

// Builds the "DetailArticle" views into a page.
class DetailArticleLayout {
 public:
  // Falls back to the bare views when the owner is not a DetailArticleController: the views are
  // built but not handed over, and setup then returns early on a null web view.
  static std::shared_ptr<platform::View> build(platform::LayoutOwner* owner) {
    const auto& screen = platform::Screen::main();
    auto root = std::make_shared<platform::View>(screen.bounds());
    root->setAutoresizingMask(platform::kAutoresizeFlexibleWidth | platform::kAutoresizeFlexibleHeight);
    const double width = root->bounds().size.width;
    const double height = root->bounds().size.height;
    // The web view fills the root above the bar: with a root 568 high it spans from 0 to 568 minus
    // TabBar::kHeight.
    auto web = std::make_shared<platform::WebView>(
        platform::Rect{{0, 0}, {width, height - platform::TabBar::kHeight}});
    web->setAutoresizingMask(platform::kAutoresizeFlexibleWidth);
    root->addSubview(web);
    auto bar = std::make_shared<platform::TabBar>(
        platform::Rect{{0, height - platform::TabBar::kHeight}, {width, platform::TabBar::kHeight}});
    // The flexible top margin keeps the bar pinned to the bottom edge as the root resizes.
    bar->setAutoresizingMask(platform::kAutoresizeFlexibleWidth | platform::kAutoresizeFlexibleTopMargin);
    std::vector<std::shared_ptr<platform::TabBarItem>> items;
    for (const auto& tab : kTabs) {
      items.push_back(std::make_shared<platform::TabBarItem>(tab.title, platform::Image::named(tab.image),
                                                             tab.tag));
    }
    bar->setItems(std::move(items));
    root->addSubview(bar);
    // Two alternative bottom edges for the web view are made here, with only the one to the bar
    // left active; viewDidLoad picks between them by style.
    auto toTabBar = platform::EdgeConstraint::make(web, platform::Edge::Bottom, bar, platform::Edge::Top);
    auto toBottom = platform::EdgeConstraint::make(web, platform::Edge::Bottom, root, platform::Edge::Bottom);
    toBottom->deactivate();
    if (auto* page = dynamic_cast<DetailArticleController*>(owner)) {
      page->webView_ = web;
      page->tabBar_ = bar;
      page->webViewTabBarConstraint_ = toTabBar;
      page->webViewBottomConstraint_ = toBottom;
    }
    return root;
  }
};

DetailArticleController::DetailArticleController(std::string layoutName, DataManager& store,
                                                 Spot spot, int style, std::string authorHtml,
                                                 std::optional<Activity> activity)
    : platform::ViewController(std::move(layoutName)),
      store_(store),
      spot_(std::move(spot)),
      style_(style),
      authorHtml_(std::move(authorHtml)),
      activity_(std::move(activity)) {}

// Registers under the same name loadProfile passes when it makes a profile page.
void DetailArticleController::registerLayouts() {
  platform::Layouts::shared().registerLayout("DetailArticle", &DetailArticleLayout::build);
}

// ---- Lifecycle

void DetailArticleController::viewDidLoad() {
  // shared_from_this requires the controller to be owned by a shared_ptr before its view loads.
  auto self = shared_from_this();
  if (webView_ != nullptr) {
    webView_->setDelegate(std::dynamic_pointer_cast<platform::WebViewDelegate>(self));
  }
  // Pages tied to an activity tint the navigation bar with the activity's color and make it
  // opaque.
  if (activity_) {
    if (auto* navigation = navigationController()) {
      auto& bar = navigation->navigationBar();
      bar.setBarTintColor(colorFromActivityColor(DataManager::colorForActivity(*activity_)));
      bar.setTranslucent(false);
    }
  }
  auto bar = tabBar();
  auto toTabBar = webViewTabBarConstraint();
  auto toBottom = webViewBottomConstraint();
  // The article style keeps the bar with nothing selected and ends the web view at the bar; the
  // profile style hides the bar and stretches the web view to the bottom with a zero offset.
  if (style_ == kArticleStyle) {
    if (bar != nullptr) {
      bar->setDelegate(std::dynamic_pointer_cast<platform::TabBarDelegate>(self));
      bar->setSelectedItem(nullptr);
    }
    if (toTabBar != nullptr) {
      toTabBar->activate();
    }
    if (toBottom != nullptr) {
      toBottom->deactivate();
    }
  } else {
    if (bar != nullptr) {
      bar->setHidden(true);
    }
    if (toTabBar != nullptr) {
      toTabBar->deactivate();
    }
    if (toBottom != nullptr) {
      toBottom->setConstant(0);
      toBottom->activate();
    }
  }
  // Lays the view out again so the switched constraints take effect.
  view()->setNeedsLayout();
}

void DetailArticleController::viewWillAppear(bool) {
  setup();
  // Set by mapoffline; when the user comes back to this page, the map's selected spot is cleared
  // once.
  if (spotOnMap_) {
    if (auto map = MapVectorController::sharedMapController()) {
      map->resetSelectedSpot();
    }
    spotOnMap_ = false;
  }
}

std::filesystem::path DetailArticleController::htmlFolder() const {
  const auto& city = store_.currentCity();
  // An empty path when no city is current.
  return city ? store_.pathForHTMLForCity(*city) : std::filesystem::path();
}

// Also the base LinkPolicy judges links against in shouldStartLoad, so link decisions see the same
// base the page was loaded with; profile pages without a current city get about:blank.
std::string DetailArticleController::baseURL() const {
  if (style_ == kArticleStyle) {
    return bundleURL();
  }
  const auto folder = htmlFolder();
  return folder.empty() ? std::string("about:blank") : platform::fileURLOfPath(folder) + "/";
}

// Reloads the whole page each time, so a page shown again reflects the current city, settings and
// favorite state.
void DetailArticleController::setup() {
  if (auto owner = pager()) {
    owner->setTitle(style_ == kArticleStyle ? "Article details" : "");
  }
  if (webView_ == nullptr) {
    return;
  }
  // The city may have changed since the page was last shown.
  webView_->setSandbox(guidePageSandbox(store_));
  if (style_ != kArticleStyle) {
    // The author HTML is loaded as given, against the city's HTML folder.
    webView_->loadHTMLString(authorHtml_, baseURL());
    return;
  }
  const auto& city = store_.currentCity();
  // Static, so the formatter is built once, from the locale in effect the first time an article is
  // shown.
  static const auto longDate = platform::DateFormatter::longDate(platform::currentLocaleIdentifier());
  ArticleSetting setting;
  setting.imageFolder = city ? store_.pathForImagesForCity(*city) : std::filesystem::path();
  setting.guideWebSiteHost = ApplicationSettings::current().guideWebSiteHost;
  setting.dateFormatter = longDate.get();
  // Messages the article builder reports are appended to the diagnostic log in the documents
  // folder.
  setting.log = [this](std::string_view message) {
    DiagnosticLog(store_.applicationDocumentsPath()).append(message);
  };
  const std::string body = ArticlePage::body(ArticleFields::of(spot_), setting);
  webView_->loadHTMLString(ArticlePage::fill(articleTemplate(), body), baseURL());
  updateFavoriteTab(store_.isFavorite(spot_));
}

// ---- Actions

void DetailArticleController::tabBarDidSelectItem(platform::TabBar& bar, platform::TabBarItem& item) {
  // Tags come from kTabs; an unknown tag does nothing.
  switch (item.tag()) {
    case kMapOfflineTag:
      mapoffline();
      break;
    case kMapOnlineTag:
      maponline();
      break;
    case kShareTag:
      share();
      break;
    case kFavoriteTag:
      favorite();
      break;
    default:
      break;
  }
  // Deselecting after every tap makes the bar act as buttons, so the same tab can be tapped again.
  bar.setSelectedItem(nullptr);
}

void DetailArticleController::updateFavoriteTab(bool isFavorite) {
  auto bar = tabBar();
  if (bar == nullptr || bar->items().empty()) {
    return;
  }
  // Both the normal and selected images are set so the tab looks the same whether or not it is
  // highlighted.
  const auto image = platform::Image::named(isFavorite ? "tabfavoriteon.png" : "tabfavoriteoff.png");
  const auto& item = bar->items().back();
  item->setImage(image);
  item->setSelectedImage(image);
}

void DetailArticleController::favorite() {
  if (store_.isFavorite(spot_)) {
    store_.unfavorite(spot_);
  } else {
    store_.favorite(spot_);
  }
  // What the store holds now, also when it refused the change.
  updateFavoriteTab(store_.isFavorite(spot_));
}

// The map is popped to its root without animation before the tab switch, so the map tab shows the
// map itself.
void DetailArticleController::mapoffline() {
  if (auto map = MapVectorController::sharedMapController()) {
    // The spot first: popping a page the map's own callout opened brings the map back on
    // screen, and its appearance rebuilds it with what it holds then.
    map->setActivity(activity_);
    map->selectSpot(spot_);
    if (auto* navigation = map->navigationController()) {
      navigation->popToRootViewController(false);
    }
  }
  // Set even when no shared map exists; viewWillAppear then finds no map and only clears the flag.
  spotOnMap_ = true;
  if (auto* frame = screens()) {
    if (auto tabs = frame->tabBarController()) {
      tabs->setSelectedIndex(kMapTab);
    }
  }
}

// Prepares either a native map item or a web map address, then asks before leaving the app; with
// no map items and an empty base nothing is prepared and no alert is shown.
void DetailArticleController::maponline() {
  auto& application = platform::Application::shared();
  if (application.offersMapItems()) {
    pendingMapItem_ = platform::Application::MapItem{spot_.title(), spot_.latitude(), spot_.longitude()};
    // Cleared so alertDidDismiss, which prefers a pending address, opens the map item.
    pendingURL_.reset();
  } else {
    const std::string base = ApplicationSettings::current().webMapServiceBase;
    if (base.empty()) {
      return;
    }
    // For a spot at 52.5, 13.4 with shortestNumberText giving "52.5" and "13.4", the address is
    // the base followed by maps?q=, the encoded title, and @52.5,13.4.
    pendingURL_ = base + "maps?q=" + platform::percentEncode(spot_.title()) + "@" +
                  platform::shortestNumberText(spot_.latitude()) + "," +
                  platform::shortestNumberText(spot_.longitude());
  }
  confirm("Leaving App", "Do you want to quit the app and open Maps?");
}

// A spot without an article address offers no sharing; the controller is passed as the share
// delegate so aboutToShareItem can adjust the item.
void DetailArticleController::share() {
  const std::string address = spot_.text("articleurl");
  if (address.empty()) {
    return;
  }
  platform::Sharing::shared().showActionSheet(
      platform::ShareItem::link(address, spot_.title()),
      std::dynamic_pointer_cast<platform::ShareDelegate>(shared_from_this()));
}

// Mail gets a fresh HTML item, social and microblog sharers only a new title, others the item
// unchanged; true is returned in every case.
bool DetailArticleController::aboutToShareItem(platform::ShareItem& item, platform::SharerKind sharer) {
  const std::string title = spot_.title();
  switch (sharer) {
    case platform::SharerKind::Mail:
      // The body is HTML: what the record inserts is escaped.
      item = platform::ShareItem::textItem(
          "Cool local spot: " + title,
          "Check out this insider tip: " + platform::escapeHtml(title) + " " +
              platform::escapeHtml(spot_.text("articleurl")),
          true);
      break;
    case platform::SharerKind::SocialNetwork:
    case platform::SharerKind::BuiltInSocialNetwork:
    case platform::SharerKind::MicroBlog:
    case platform::SharerKind::BuiltInMicroBlog:
      item.title = "Cool local spot: " + title;
      break;
    case platform::SharerKind::Other:
      break;
  }
  return true;
}

// A profile that cannot be read is logged with the name read reports and still pushed, with empty
// HTML; the new page shares this page's pager, spot and activity.
void DetailArticleController::loadProfile(const std::string& address) {
  std::string shownName;
  auto html = ProfilePage::read(address, htmlFolder(), shownName);
  if (!html) {
    DiagnosticLog(store_.applicationDocumentsPath()).append("Profile page not shown: " + shownName);
  }
  auto page = std::make_shared<DetailArticleController>("DetailArticle", store_, spot_, kProfileStyle,
                                                        html ? std::move(*html) : std::string(), activity_);
  page->setPager(pager_);
  if (auto* navigation = navigationController()) {
    navigation->pushViewController(page, true);
  }
}

// ---- Links

std::optional<bool> DetailArticleController::shouldStartLoad(platform::WebView&, const std::string& url,
                                                             platform::WebNavigationType) {
  // decision.load is what the web view is told about loading the address; the action runs
  // alongside it, such as a reload of the article through setup.
  const LinkDecision decision = LinkPolicy(LinkPolicy::Page::Article, baseURL()).decide(url);
  switch (decision.action) {
    case LinkAction::Reload:
      setup();
      break;
    case LinkAction::Profile:
      loadProfile(url);
      break;
    case LinkAction::Confirm:
      // Stored before the alert so the second button opens this address, ahead of any map item
      // left pending by maponline.
      pendingURL_ = url;
      confirm(decision.alertTitle, decision.alertMessage);
      break;
    case LinkAction::Load:
    case LinkAction::Refuse:
      break;
  }
  return decision.load;
}

// The alert holds only a weak pointer, so it does not keep the page alive; a dismissal after the
// page is gone does nothing.
void DetailArticleController::confirm(std::string title, std::string message) {
  std::weak_ptr<DetailArticleController> weak =
      std::static_pointer_cast<DetailArticleController>(shared_from_this());
  platform::Alert alert;
  alert.title = std::move(title);
  alert.message = std::move(message);
  alert.buttonTitles = {"No", "Yes"};
  alert.didDismiss = [weak](int buttonIndex) {
    if (auto page = weak.lock()) {
      page->alertDidDismiss(buttonIndex);
    }
  };
  platform::AlertPresenter::shared().show(std::move(alert));
}

void DetailArticleController::alertDidDismiss(int buttonIndex) {
  // Only the second button, "Yes", proceeds; "No" leaves the pending address and map item in
  // place.
  if (buttonIndex != 1) {
    return;
  }
  auto& application = platform::Application::shared();
  if (pendingURL_) {
    application.openExternal(*pendingURL_);
    // The address is cleared once opened, while a pending map item is kept and opened only when
    // the app still offers map items.
    pendingURL_.reset();
  } else if (pendingMapItem_ && application.offersMapItems()) {
    application.openMapItem(*pendingMapItem_);
  }
}
