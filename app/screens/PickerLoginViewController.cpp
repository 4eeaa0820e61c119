/*
 * Drives the picker login screen. The registered layout builds the two fields and the button and
 * hands them to the owner as weak pointers. viewDidLoad wires the delegates and the button's
 * action, and the field callbacks keep the button's enabled state in step with the text. login
 * passes both texts to the PickerLogin that create builds, whose callback pops the screen.
 */
#include "app/screens/PickerLoginViewController.h"

#include <algorithm>

#include "app/core/YPK2AppDelegate.h"
#include "app/screens/GuideLook.h"
#include "app/service/PickerLogin.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Layouts.h"
#include "platform/ui/toolkit/NavigationController.h"

namespace {

constexpr double kFieldInset = 20;
constexpr double kFieldHeight = 40;
constexpr double kLeftViewSize = 10;

// A field spans the width less kFieldInset on each side and stretches with it; on a 320-wide root
// it is 280 wide at x 20.
std::shared_ptr<platform::TextField> makeField(double top, double width, const char* placeholder) {
  auto field = std::make_shared<platform::TextField>(
      platform::Rect{{kFieldInset, top}, {width - 2 * kFieldInset, kFieldHeight}});
  field->setPlaceholder(placeholder);
  field->setBorderStyle(platform::TextField::BorderStyle::RoundedRect);
  field->setBackgroundColor(platform::whiteColor());
  field->setAutoresizingMask(platform::kAutoresizeFlexibleWidth);
  return field;
}

}  // namespace

PickerLoginViewController::PickerLoginViewController()
    : platform::ViewController("PickerLoginViewController") {}

PickerLoginViewController::~PickerLoginViewController() = default;

std::shared_ptr<PickerLoginViewController> PickerLoginViewController::create() {
  auto screen = std::make_shared<PickerLoginViewController>();
  auto* delegate = YPK2AppDelegate::appDelegate();
  if (delegate != nullptr) {
    // The callback holds a weak pointer, so a login that finishes after the screen is gone pops
    // nothing; without an app delegate no PickerLogin exists and login does nothing.
    std::weak_ptr<PickerLoginViewController> weak = screen;
    screen->pickerLogin_ = std::make_unique<PickerLogin>(delegate->serviceClient(), *delegate, [weak] {
      if (auto login = weak.lock()) {
        login->pop();
      }
    });
  }
  return screen;
}

void PickerLoginViewController::registerLayouts() {
  platform::Layouts::shared().registerLayout("PickerLoginViewController", [](platform::LayoutOwner* owner) {
    auto root = std::make_shared<platform::View>(platform::Screen::main().bounds());
    root->setAutoresizingMask(platform::kAutoresizeFlexibleWidth | platform::kAutoresizeFlexibleHeight);
    const double width = root->bounds().size.width;
    const double top = 80;
    auto email = makeField(top, width, "E-mail address");
    // Rows are 12 apart: with top 80 and height 40, the e-mail field sits at 80, the password at
    // 132 and the button at 184.
    auto password = makeField(top + kFieldHeight + 12, width, "Password");
    password->setSecureTextEntry(true);
    auto button = std::make_shared<platform::Button>(
        platform::Button::Type::System,
        platform::Rect{{kFieldInset, top + 2 * (kFieldHeight + 12)}, {width - 2 * kFieldInset, kFieldHeight}});
    button->setTitle(std::string("Log in"));
    button->setAutoresizingMask(platform::kAutoresizeFlexibleWidth);
    root->addSubview(email);
    root->addSubview(password);
    root->addSubview(button);
    // When the owner is not this screen class the views are still built, but nothing is stored, so
    // every later step sees null controls and skips them.
    if (auto* screen = dynamic_cast<PickerLoginViewController*>(owner)) {
      screen->emailTextField_ = email;
      screen->passwordTextField_ = password;
      screen->loginButton_ = button;
    }
    return root;
  });
}

void PickerLoginViewController::viewDidLoad() {
  view()->setBackgroundColor(guidePattern());
  setTitle("Picker Login");
  auto self = std::dynamic_pointer_cast<platform::TextFieldDelegate>(shared_from_this());
  for (const auto& field : {emailTextField(), passwordTextField()}) {
    if (field == nullptr) {
      continue;
    }
    // Each field gets a blank 10-point left view, always shown, which pads the text from the
    // field's left edge.
    field->setLeftView(std::make_shared<platform::View>(
        platform::Rect{{0, 0}, {kLeftViewSize, kLeftViewSize}}));
    field->setLeftViewMode(platform::TextField::ViewMode::Always);
    field->setDelegate(self);
  }
  if (auto button = loginButton()) {
    // A weak capture, so the button's action does not keep the screen alive.
    std::weak_ptr<PickerLoginViewController> weak =
        std::static_pointer_cast<PickerLoginViewController>(shared_from_this());
    button->addAction(platform::kControlEventTouchUpInside, [weak](platform::Control&) {
      if (auto screen = weak.lock()) {
        screen->login();
      }
    });
  }
  // Starts the button in step with whatever the fields already hold.
  updateLoginButton();
}

void PickerLoginViewController::viewDidAppear(bool) {
  // The focus needs the field in the window, which it joins only once the screen shows.
  if (focusGiven_) {
    return;
  }
  // The flag lets the e-mail field take focus only on the first appearance, not each time the user
  // comes back to this screen.
  focusGiven_ = true;
  if (auto email = emailTextField()) {
    email->becomeFirstResponder();
  }
}

void PickerLoginViewController::updateLoginButton() {
  auto email = emailTextField();
  auto password = passwordTextField();
  if (auto button = loginButton(); button != nullptr && email != nullptr && password != nullptr) {
    button->setEnabled(PickerLogin::loginButtonEnabled(email->text(), password->text()));
  }
}

std::optional<bool> PickerLoginViewController::shouldChangeCharacters(platform::TextField& field,
                                                                      std::size_t location,
                                                                      std::size_t length,
                                                                      const std::string& replacement) {
  // A range beyond the text is clamped to it.
  std::string changed = field.text();
  // Example: on "abc", location 5 and length 2 become start 3 and count 0, so the replacement is
  // appended; the button is judged on this coming text, not the current text.
  const std::size_t start = std::min(location, changed.size());
  const std::size_t count = std::min(length, changed.size() - start);
  changed.replace(start, count, replacement);
  auto email = emailTextField();
  auto password = passwordTextField();
  // The other field is read as it stands, and a missing field counts as empty.
  const std::string other = &field == email.get() ? (password ? password->text() : std::string())
                                                  : (email ? email->text() : std::string());
  if (auto button = loginButton()) {
    button->setEnabled(PickerLogin::loginButtonEnabled(changed, other));
  }
  return true;
}

std::optional<bool> PickerLoginViewController::textFieldShouldReturn(platform::TextField& field) {
  auto email = emailTextField();
  auto password = passwordTextField();
  // Return in the e-mail field moves focus to the password; in any other field it logs in, but
  // only when the button would be enabled.
  if (&field == email.get()) {
    if (password != nullptr) {
      password->becomeFirstResponder();
    }
    return true;
  }
  if (email == nullptr || password == nullptr ||
      !PickerLogin::loginButtonEnabled(email->text(), password->text())) {
    return false;
  }
  login();
  return true;
}

void PickerLoginViewController::login() {
  auto email = emailTextField();
  auto password = passwordTextField();
  if (email == nullptr || password == nullptr || pickerLogin_ == nullptr) {
    return;
  }
  // Both fields give up focus first, which hides the keyboard while the request runs.
  email->resignFirstResponder();
  password->resignFirstResponder();
  pickerLogin_->login(email->text(), password->text());
}

void PickerLoginViewController::pop() {
  // Only while the screen is still on top: a user who already left keeps the menu.
  auto* navigation = navigationController();
  if (navigation != nullptr && navigation->topViewController().get() == this) {
    navigation->popViewController(true);
  }
}
