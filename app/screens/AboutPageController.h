#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/toolkit/ViewController.h"
#include "platform/ui/web/WebView.h"

class DataManager;

// An information page of the "More" menu: an HTML file of the application, whose links
// leave the application only when the user confirms, and whose profile links show an
// author's page in the same web view.
class AboutPageController : public platform::ViewController, public platform::WebViewDelegate {
 public:
  explicit AboutPageController(DataManager& store);
  const char* className() const override { return "AboutPageController"; }

  const std::string& filename() const { return filename_; }
  void setFilename(std::string filename) { filename_ = std::move(filename); }
  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  const std::optional<std::string>& pendingURL() const { return pendingURL_; }

  void setup();
  void loadProfile(const std::string& address);

  std::optional<bool> shouldStartLoad(platform::WebView& webView, const std::string& url,
                                      platform::WebNavigationType type) override;

  // Builds "AboutPage".
  static void registerLayouts();

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void load(const std::string& html, const std::string& baseURL);

  DataManager& store_;
  std::string filename_;
  std::shared_ptr<platform::WebView> webView_;
  std::optional<std::string> pendingURL_;
  // The base of the document shown, and of one the page loads itself.
  std::string shownBase_;
  std::optional<std::string> ownLoad_;
};
