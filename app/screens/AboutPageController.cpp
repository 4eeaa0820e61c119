/*
 * Shows either a bundled HTML page or a city's profile page in a web view, and decides what each
 * link tap does. setup() reads the named bundle file and hands it to load(), which applies the
 * sandbox and remembers the base URL. shouldStartLoad lets load()'s own navigation through. For
 * any other URL it asks LinkPolicy, which may reload, open a profile, or ask before opening the
 * link outside the app.
 */
#include "app/screens/AboutPageController.h"

#include <fstream>
#include <iterator>

#include "app/core/DataManager.h"
#include "app/core/DiagnosticLog.h"
#include "app/screens/GuideLook.h"
#include "app/screens/GuidePageSandbox.h"
#include "app/screens/LinkPolicy.h"
#include "app/screens/ProfilePage.h"
#include "platform/appfolders/Bundle.h"
#include "platform/application/Application.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Layouts.h"
#include "platform/ui/web/WebURL.h"

namespace {
// 4 << 20 is 4,194,304 bytes (4 MiB).
constexpr std::uintmax_t kPageMaxBytes = 4u << 20;
}  // namespace

AboutPageController::AboutPageController(DataManager& store)
    : platform::ViewController("AboutPage"), store_(store) {}

void AboutPageController::registerLayouts() {
  platform::Layouts::shared().registerLayout("AboutPage", [](platform::LayoutOwner* owner) {
    auto root = std::make_shared<platform::View>(platform::Screen::main().bounds());
    root->setAutoresizingMask(platform::kAutoresizeFlexibleWidth | platform::kAutoresizeFlexibleHeight);
    auto web = std::make_shared<platform::WebView>(root->bounds());
    web->setAutoresizingMask(platform::kAutoresizeFlexibleWidth | platform::kAutoresizeFlexibleHeight);
    root->addSubview(web);
    if (auto* page = dynamic_cast<AboutPageController*>(owner)) {
      page->webView_ = web;
    }
    return root;
  });
}

void AboutPageController::viewDidLoad() {
  view()->setBackgroundColor(guidePattern());
  if (webView_ != nullptr) {
    webView_->setDelegate(std::dynamic_pointer_cast<platform::WebViewDelegate>(shared_from_this()));
  }
}

void AboutPageController::viewWillAppear(bool) {
  setup();
}

void AboutPageController::load(const std::string& html, const std::string& baseURL) {
  if (webView_ == nullptr) {
    // Calling view() builds the layout, which is what sets webView_.
    view();
  }
  if (webView_ == nullptr) {
    return;
  }
  // Set only while loadHTMLString runs, so that a navigation to the page's own base URL during
  // that call is let through. It is cleared right after.
  ownLoad_ = baseURL;
  webView_->setSandbox(guidePageSandbox(store_));
  webView_->loadHTMLString(html, baseURL);
  ownLoad_.reset();
  // LinkPolicy judges later links against this base.
  shownBase_ = baseURL;
}

void AboutPageController::setup() {
  // The title is the file name without its last extension: "About us.html" gives "About us". A
  // name with no dot is used whole.
  const auto dot = filename_.rfind('.');
  setTitle(dot == std::string::npos ? filename_ : filename_.substr(0, dot));
  const auto& bundle = platform::Bundle::main();
  const auto path = bundle.pathForResource(filename_);
  std::string html;
  if (path) {
    std::ifstream in(*path, std::ios::binary);
    html.assign(std::istreambuf_iterator<char>(in), {});
    // An oversized file is shown as a blank page, not cut short.
    if (html.size() > kPageMaxBytes) {
      html.clear();
    }
  }
  // The trailing slash makes relative links in the page resolve inside the bundle's resource
  // folder.
  load(html, platform::fileURLOfPath(bundle.resourcePath()) + "/");
}

void AboutPageController::loadProfile(const std::string& address) {
  const auto& city = store_.currentCity();
  // With no current city, the folder is an empty path.
  const auto folder = city ? store_.pathForHTMLForCity(*city) : std::filesystem::path();
  std::string shownName;
  // ProfilePage::read fills shownName, which is used here only for the log line.
  const auto html = ProfilePage::read(address, folder, shownName);
  if (!html) {
    // The page keeps what it shows.
    DiagnosticLog(store_.applicationDocumentsPath()).append("Profile page not shown: " + shownName);
    return;
  }
  load(*html, platform::fileURLOfPath(folder) + "/");
}

std::optional<bool> AboutPageController::shouldStartLoad(platform::WebView&, const std::string& url,
                                                         platform::WebNavigationType) {
  if (ownLoad_ && url == *ownLoad_) {
    return true;
  }
  const LinkDecision decision = LinkPolicy(LinkPolicy::Page::Information, shownBase_).decide(url);
  switch (decision.action) {
    case LinkAction::Reload:
      setup();
      break;
    case LinkAction::Profile:
      loadProfile(url);
      break;
    case LinkAction::Confirm: {
      // The link is kept on the page, and the alert holds only a weak pointer. If the page is gone
      // before the answer, nothing opens. Index 1 is "Yes".
      pendingURL_ = url;
      std::weak_ptr<AboutPageController> weak =
          std::static_pointer_cast<AboutPageController>(shared_from_this());
      platform::Alert alert;
      alert.title = decision.alertTitle;
      alert.message = decision.alertMessage;
      alert.buttonTitles = {"No", "Yes"};
      alert.didDismiss = [weak](int index) {
        auto page = weak.lock();
        if (page != nullptr && index == 1 && page->pendingURL_) {
          platform::Application::shared().openExternal(*page->pendingURL_);
        }
      };
      platform::AlertPresenter::shared().show(std::move(alert));
      break;
    }
    case LinkAction::Load:
    case LinkAction::Refuse:
      break;
  }
  // Whatever was done above, the web view's own load follows the decision's load flag.
  return decision.load;
}
