/*
 * Runs the "More" menu. A registered layout puts a clear table over the screen. The controller
 * becomes its data source and delegate, and serves seven fixed rows from kRows. Selecting a row
 * pushes an information page, opens the share sheet or pushes the picker login. Which row does
 * what depends on kShareRow and kLoginRow from the header. Sharing uses the guide site's app
 * address, and aboutToShareItem reshapes the text for each kind of sharer.
 */
#include "app/screens/AboutMenuController.h"

#include "app/core/YPK2AppDelegate.h"
#include "app/screens/AboutPageController.h"
#include "app/screens/GuideLook.h"
#include "app/screens/PickerLoginViewController.h"
#include "app/service/ApplicationSettings.h"
#include "platform/application/Application.h"
#include "platform/text/HtmlEscape.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Layouts.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/TableViewCell.h"

namespace {

constexpr const char* kCellIdentifier = "aboutCell";

struct Row {
  const char* title;
  const char* file;  // empty for the rows that act instead of showing a page
};

// Positions must match the header's kShareRow (3, "Share this app!") and kLoginRow (6, "Picker
// Login"). Those two rows have no file, and didSelectRow never reads a file for them.
constexpr Row kRows[AboutMenuController::kRowCount] = {
    {"About Yonder Picks", "About us.html"}, {"Contact us", "Contact.html"},
    {"FAQ", "FAQ.html"},                     {"Share this app!", ""},
    {"Rate this app", "Rate.html"},          {"Legal & copyrights", "Legal & copyrights.html"},
    {"Picker Login", ""},
};

// No separator is added: the result is the site address followed by "app/". An empty site gives an
// empty string, and share treats that as nothing to share.
std::string appAddress() {
  const std::string site = ApplicationSettings::current().guideWebSiteAddress();
  return site.empty() ? std::string() : site + "app/";
}

}  // namespace

AboutMenuController::AboutMenuController(DataManager& store)
    : platform::ViewController("AboutMenu"), store_(store) {}

void AboutMenuController::registerLayouts() {
  platform::Layouts::shared().registerLayout("AboutMenu", [](platform::LayoutOwner* owner) {
    auto root = std::make_shared<platform::View>(platform::Screen::main().bounds());
    root->setAutoresizingMask(platform::kAutoresizeFlexibleWidth | platform::kAutoresizeFlexibleHeight);
    auto table = std::make_shared<platform::TableView>(root->bounds());
    table->setAutoresizingMask(platform::kAutoresizeFlexibleWidth | platform::kAutoresizeFlexibleHeight);
    table->setBackgroundColor(platform::clearColor());
    root->addSubview(table);
    // The table is wired to the controller only when the owner is an AboutMenuController. Any
    // other owner gets the view but leaves tableView_ unset.
    if (auto* menu = dynamic_cast<AboutMenuController*>(owner)) {
      menu->tableView_ = table;
    }
    return root;
  });
  // Also registers the layouts of the two screens this menu pushes.
  AboutPageController::registerLayouts();
  PickerLoginViewController::registerLayouts();
}

void AboutMenuController::viewDidLoad() {
  view()->setBackgroundColor(guidePattern());
  setTitle("More");
  // Without the layout's table there is nothing to wire up, and the menu stays empty.
  if (tableView_ != nullptr) {
    auto self = shared_from_this();
    tableView_->setDataSource(std::dynamic_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::dynamic_pointer_cast<platform::TableViewDelegate>(self));
    tableView_->setRowHeight(kRowHeight);
  }
}

// Reloading on every appearance lets the login row pick up a login made on the screen it pushed.
void AboutMenuController::viewWillAppear(bool) {
  if (tableView_ != nullptr) {
    tableView_->reloadData();
  }
}

void AboutMenuController::viewDidAppear(bool) {
  if (tableView_ != nullptr) {
    tableView_->flashScrollIndicators();
    // Clears the highlight of the row that was tapped before a pushed page returned.
    if (const auto selected = tableView_->indexPathForSelectedRow()) {
      tableView_->deselectRow(*selected, true);
    }
  }
}

std::shared_ptr<platform::TableViewCell> AboutMenuController::cellForRow(platform::TableView& table,
                                                                         const platform::IndexPath& path) {
  auto cell = table.dequeueReusableCell(kCellIdentifier);
  if (cell == nullptr) {
    cell = std::make_shared<platform::TableViewCell>(kCellIdentifier);
  }
  // A row outside 0…6 gets an empty title rather than reading past kRows.
  std::string title = path.row >= 0 && path.row < kRowCount ? kRows[path.row].title : "";
  // Decided each time the row is drawn, from the delegate's current login state.
  if (path.row == kLoginRow) {
    auto* delegate = YPK2AppDelegate::appDelegate();
    title = delegate != nullptr && delegate->validPickerLogin() ? "You're logged in" : "Picker Login";
  }
  auto& label = cell->textLabel();
  label.setText(title);
  label.setFont(guideFont(20));
  label.setTextColor(platform::whiteColor());
  label.setShadowColor(platform::darkGreyColor());
  label.setShadowOffset({0, 1});
  cell->setAccessoryView(std::make_shared<platform::ImageView>(platform::Image::named("celldisclosure.png")));
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::Gray);
  return cell;
}

void AboutMenuController::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                          const platform::IndexPath&) {
  // The colour is set here rather than in cellForRow.
  cell.setBackgroundColor(kInstalledRowColor);
  cell.contentView().setAlpha(0.9);
}

void AboutMenuController::didSelectRow(platform::TableView&, const platform::IndexPath& path) {
  // Guards the index into kRows.
  if (path.row < 0 || path.row >= kRowCount) {
    return;
  }
  if (path.row == kShareRow) {
    share();
  } else if (path.row == kLoginRow) {
    validateUser();
  } else {
    showPageWithFilename(kRows[path.row].file);
  }
}

// setup() loads the file before the push. viewWillAppear loads it again when the page appears.
void AboutMenuController::showPageWithFilename(const std::string& filename) {
  auto page = std::make_shared<AboutPageController>(store_);
  page->setFilename(filename);
  page->setup();
  if (auto* navigation = navigationController()) {
    navigation->pushViewController(page, true);
  }
}

void AboutMenuController::share() {
  const std::string address = appAddress();
  if (address.empty()) {
    return;  // no web site to point to
  }
  // Passing this controller as the share delegate is what makes aboutToShareItem run for each
  // sharer.
  platform::Sharing::shared().showActionSheet(
      platform::ShareItem::link(address, "Nice app with up-to-date tips by locals"),
      std::dynamic_pointer_cast<platform::ShareDelegate>(shared_from_this()));
  // Clears the row highlight right away, since no page is pushed for this row.
  if (tableView_ != nullptr) {
    if (const auto selected = tableView_->indexPathForSelectedRow()) {
      tableView_->deselectRow(*selected, true);
    }
  }
}

// Mail gets an HTML body with the address escaped. Both micro-blog sharers get a shorter title
// mentioning the account. Any other sharer keeps the item unchanged. Returns true in every case,
// so the share always goes ahead.
bool AboutMenuController::aboutToShareItem(platform::ShareItem& item, platform::SharerKind sharer) {
  switch (sharer) {
    case platform::SharerKind::Mail:
      item = platform::ShareItem::textItem(
          "Yonder Picks app",
          "Check out this app with up-to-date tips by locals in cities around the world<br>" +
              platform::escapeHtml(appAddress()),
          true);
      break;
    case platform::SharerKind::MicroBlog:
    case platform::SharerKind::BuiltInMicroBlog:
      item.title = "Nice app with up-to-date tips by locals - @yonderpicks";
      break;
    default:
      break;
  }
  return true;
}

void AboutMenuController::rate() {
  // Does nothing when no store page address is configured.
  const std::string address = ApplicationSettings::current().storePageAddress;
  if (!address.empty()) {
    platform::Application::shared().openExternal(address);
  }
}

void AboutMenuController::validateUser() {
  auto login = PickerLoginViewController::create();
  if (auto* navigation = navigationController()) {
    navigation->pushViewController(login, true);
  }
}
