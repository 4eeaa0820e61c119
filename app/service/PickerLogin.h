#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class YPK2AppDelegate;
class YPKAPI;

// The logic of the picker login screen, without the screen: when the login button is
// enabled, and what a login does with the service's answer. Main thread only.
class PickerLogin {
 public:
  // `pop` closes the screen after a successful login.
  PickerLogin(YPKAPI& service, YPK2AppDelegate& delegate, std::function<void()> pop);
  ~PickerLogin();
  PickerLogin(const PickerLogin&) = delete;
  PickerLogin& operator=(const PickerLogin&) = delete;

  // The login button is enabled exactly when both fields hold text.
  static bool loginButtonEnabled(std::string_view email, std::string_view password) {
    return !email.empty() && !password.empty();
  }

  // Has the service check the login, then reports the answer in an alert. On success
  // the address and the password are kept for the next launch, bound to the host they
  // were sent to; a wrong address or password removes a kept login; other failures
  // change nothing kept.
  void login(const std::string& email, const std::string& password);

 private:
  YPKAPI& service_;
  YPK2AppDelegate& delegate_;
  std::function<void()> pop_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
