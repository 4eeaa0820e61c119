#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/TextField.h"
#include "platform/ui/toolkit/ViewController.h"

class PickerLogin;

// The picker login screen: the e-mail address and the password, a "Log in" button enabled
// while both hold text, and the service's answer in an alert. The password field is
// secure: its text is drawn as bullets and reaches no log.
class PickerLoginViewController : public platform::ViewController,
                                  public platform::TextFieldDelegate {
 public:
  PickerLoginViewController();
  ~PickerLoginViewController() override;
  static std::shared_ptr<PickerLoginViewController> create();
  const char* className() const override { return "PickerLoginViewController"; }

  std::shared_ptr<platform::TextField> emailTextField() const { return emailTextField_.lock(); }
  std::shared_ptr<platform::TextField> passwordTextField() const { return passwordTextField_.lock(); }
  std::shared_ptr<platform::Button> loginButton() const { return loginButton_.lock(); }

  void login();
  void updateLoginButton();

  std::optional<bool> shouldChangeCharacters(platform::TextField& field, std::size_t location,
                                             std::size_t length, const std::string& replacement) override;
  std::optional<bool> textFieldShouldReturn(platform::TextField& field) override;

  // Builds "PickerLoginViewController".
  static void registerLayouts();

 protected:
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  void pop();

  std::weak_ptr<platform::TextField> emailTextField_;
  std::weak_ptr<platform::TextField> passwordTextField_;
  std::weak_ptr<platform::Button> loginButton_;
  std::unique_ptr<PickerLogin> pickerLogin_;
  bool focusGiven_ = false;
};
