#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// What a page does with an address its web view is about to load.
enum class LinkAction {
  Reload,   // "back": the page builds itself again
  Profile,  // "profile": an author's page from the city's HTML folder
  Confirm,  // leaves the application once the user says yes
  Load,     // the web view loads it
  Refuse,   // nothing happens
};

struct LinkDecision {
  LinkAction action = LinkAction::Refuse;
  // The answer to the web view.
  bool load = false;
  // The confirmation's texts (Confirm only).
  std::string alertTitle;
  std::string alertMessage;
};

// The link rules of the guide's web pages. The article page asks before a telephone call;
// an information page lets "tel" pass to the web view, which opens nothing. What is neither
// confirmed nor one of the page's own schemes loads only when it stays in the page's folder
// ("about:blank", the base itself, files below the base's folder), so that service HTML
// cannot open the application's settings or keychain into the page.
class LinkPolicy {
 public:
  enum class Page { Article, Information };

  // `baseURL` is the page's base, a "file" address of a folder ending in "/".
  LinkPolicy(Page page, std::string baseURL);

  LinkDecision decide(std::string_view url) const;

 private:
  bool staysInBase(std::string_view url) const;

  Page page_;
  std::string baseURL_;
  std::filesystem::path baseFolder_;
};
