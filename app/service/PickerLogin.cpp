/*
 * Sends an email and password to the service and acts on its answer in the callback: success
 * closes the screen, reports, and keeps the login; a known credential error removes the kept one.
 */
#include "app/service/PickerLogin.h"

#include "app/core/YPK2AppDelegate.h"
#include "app/service/YPKAPI.h"
#include "platform/keychain/Keychain.h"

PickerLogin::PickerLogin(YPKAPI& service, YPK2AppDelegate& delegate, std::function<void()> pop)
    : service_(service), delegate_(delegate), pop_(std::move(pop)) {}

PickerLogin::~PickerLogin() = default;

void PickerLogin::login(const std::string& email, const std::string& password) {
  // Marked invalid before the check, so a pending or failed check never leaves an old login
  // counted as valid.
  delegate_.setValidPickerLogin(false);
  // The callback holds only a weak copy of alive_; once this object is destroyed the flag expires
  // and the callback returns without touching members.
  const std::weak_ptr<bool> alive = alive_;
  // The host the password is sent to now, which the kept login is bound to.
  service_.validateUserEmail(
      email, password,
      [this, alive, email, password,
       host = YPKAPI::loginHost()](const std::optional<YPKError>& error) {
        if (alive.expired()) {
          return;
        }
        if (!error) {
          if (pop_) {
            pop_();
          }
          YPK2AppDelegate::reportError("You have logged in successfully.", "Login successful");
          delegate_.savePickerLogin(email, host);
          delegate_.keychain().setPassword(kPickerLoginService, email, password);
          delegate_.setValidPickerLogin(true);
        } else if (error->code == kLoginUnknownEmail || error->code == kLoginWrongPassword) {
          YPK2AppDelegate::reportError(
              "Incorrect email or password. Try again or contact Yonder Picks if you are a picker.",
              "Login error");
          delegate_.keychain().deletePassword(kPickerLoginService, email);
          delegate_.deletePickerLogin();
        } else {
          YPK2AppDelegate::reportError(
              "An error occurred with code: " + std::to_string(error->code) +
                  ". Please try again or report the error if you are a "
                  "picker.",
              "Login error");
        }
      });
}
