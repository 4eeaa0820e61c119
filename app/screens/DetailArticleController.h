/*
 * Declares the per-spot article page that DetailArticlePager creates and swipes between. It is the
 * delegate for its own web view, its tab bar and sharing, so link loads, tab taps and share
 * requests all arrive at this one object. The page holds its web view strongly, but its pager, tab
 * bar and both layout constraints only weakly. The spot, style and activity are set at
 * construction and exposed only through read accessors, and the friend DetailArticleLayout can
 * reach the private members.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/core/DataManager.h"
#include "app/screens/LinkPolicy.h"
#include "platform/application/Application.h"
#include "platform/sharing/Sharing.h"
#include "platform/ui/toolkit/EdgeConstraint.h"
#include "platform/ui/toolkit/TabBar.h"
#include "platform/ui/toolkit/ViewController.h"
#include "platform/ui/web/WebView.h"

// A forward declaration is enough because the pager is only held here through smart pointers; the
// pager's header likewise only forward-declares this class.
class DetailArticlePager;

// A spot's article page, built offline from the spot's fields and the application's
// template, with a tab bar of four actions (the guide's map, the maps application,
// sharing, favourite); or, in the profile style, an author's page from the city's HTML
// folder. Links that leave the application are confirmed first.
class DetailArticleController : public platform::ViewController,
                                public platform::WebViewDelegate,
                                public platform::TabBarDelegate,
                                public platform::ShareDelegate {
 public:
  // The pager always creates pages with kArticleStyle and an empty author HTML string; the style
  // is kept as a plain int in style_.
  enum Style { kArticleStyle = 0, kProfileStyle = 1 };
  // Tags for the four tab bar items, starting at 1, in the order the class comment lists the
  // actions.
  enum Tag { kMapOfflineTag = 1, kMapOnlineTag = 2, kShareTag = 3, kFavoriteTag = 4 };

  // The store is kept by reference in store_, so the DataManager must outlive every page; the
  // pager passes its own store here.
  DetailArticleController(std::string layoutName, DataManager& store, Spot spot, int style,
                          std::string authorHtml, std::optional<Activity> activity);
  const char* className() const override { return "DetailArticleController"; }

  // pager_ is weak, so this returns null once the pager is gone and callers must check it; the
  // page never keeps its pager alive.
  std::shared_ptr<DetailArticlePager> pager() const { return pager_.lock(); }
  void setPager(std::weak_ptr<DetailArticlePager> pager) { pager_ = std::move(pager); }
  const Spot& spot() const { return spot_; }
  int style() const { return style_; }
  const std::optional<Activity>& activity() const { return activity_; }
  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  // Like the two constraint getters below, this locks a weak pointer and may return null when the
  // view no longer holds the object.
  std::shared_ptr<platform::TabBar> tabBar() const { return tabBar_.lock(); }
  std::shared_ptr<platform::EdgeConstraint> webViewTabBarConstraint() const {
    return webViewTabBarConstraint_.lock();
  }
  std::shared_ptr<platform::EdgeConstraint> webViewBottomConstraint() const {
    return webViewBottomConstraint_.lock();
  }
  const std::optional<std::string>& pendingURL() const { return pendingURL_; }
  const std::optional<platform::Application::MapItem>& pendingMapItem() const {
    return pendingMapItem_;
  }
  // False until the page has put its spot on the map; spotOnMap_ starts false for every new page.
  bool hasPutSpotOnMap() const { return spotOnMap_; }

  void setup();
  void updateFavoriteTab(bool favorite);
  void mapoffline();
  void maponline();
  void share();
  void favorite();
  void loadProfile(const std::string& address);

  // ---- Web view and tab bar.
  std::optional<bool> shouldStartLoad(platform::WebView& webView, const std::string& url,
                                      platform::WebNavigationType type) override;
  void tabBarDidSelectItem(platform::TabBar& bar, platform::TabBarItem& item) override;
  bool aboutToShareItem(platform::ShareItem& item, platform::SharerKind sharer) override;

  // Builds "DetailArticle".
  static void registerLayouts();

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void confirm(std::string title, std::string message);
  void alertDidDismiss(int buttonIndex);
  std::string baseURL() const;
  std::filesystem::path htmlFolder() const;

  // A reference, not an owner: the page never manages the DataManager's lifetime.
  DataManager& store_;
  std::weak_ptr<DetailArticlePager> pager_;
  Spot spot_;
  int style_;
  std::string authorHtml_;
  std::optional<Activity> activity_;
  // Optional and empty until a value is stored; the getters hand out references to these members,
  // not copies.
  std::optional<std::string> pendingURL_;
  std::optional<platform::Application::MapItem> pendingMapItem_;
  bool spotOnMap_ = false;
  // The only view member held strongly; the tab bar and constraints below are weak.
  std::shared_ptr<platform::WebView> webView_;
  std::weak_ptr<platform::TabBar> tabBar_;
  std::weak_ptr<platform::EdgeConstraint> webViewTabBarConstraint_;
  std::weak_ptr<platform::EdgeConstraint> webViewBottomConstraint_;

  // Lets the layout built by registerLayouts fill the private view and constraint members.
  friend class DetailArticleLayout;
};
