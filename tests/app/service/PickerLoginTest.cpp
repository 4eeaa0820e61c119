/*
 * Tests the picker login screen logic against the fixture's local guide service. Each login
 * scripts one answer for a POST to /app/validateuser.json and then waits until an alert appears. A
 * success keeps the e-mail, the host and the password, stores the password in a keychain file with
 * mode 0600, and calls the close callback once. A wrong-password answer removes a login kept
 * earlier. Other failures keep the e-mail and password but clear the valid flag. A separate plain
 * test covers the rule that enables the login button.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/core/YPK2AppDelegate.h"
#include "app/service/PickerLogin.h"
#include "platform/keychain/Keychain.h"
#include "tests/app/service/ServiceFixture.h"

namespace {

class PickerLoginTest : public ServiceFixture {
 protected:
  // The base fixture runs first, so store, defaults, api and the guide server exist before the
  // keychain, delegate and logic are built on them.
  void SetUp() override {
    ServiceFixture::SetUp();
    keychain = std::make_unique<platform::Keychain>(scratch / "keychain/keychain.plist");
    delegate = std::make_unique<YPK2AppDelegate>(YPK2AppDelegate::Environment{
        *store, *defaults, *keychain, [this]() -> YPKAPI& { return *api; }, "1.0"});
    // The third argument is the close-screen callback, and here it only counts calls, so tests can
    // require exactly one close on success and none on failure.
    logic = std::make_unique<PickerLogin>(*api, *delegate, [this] { ++pops; });
  }

  // logic is released before delegate because it was built from references to api and delegate,
  // and the base teardown comes last.
  void TearDown() override {
    logic.reset();
    delegate.reset();
    ServiceFixture::TearDown();
  }

  void loginWith(const standin::Rule& rule, const std::string& password) {
    // next(1, rule) answers only the next request. Counting hits before and after shows that the
    // login sent exactly one request.
    guide.on("POST", "/app/validateuser.json").next(1, rule);
    const std::size_t before = guide.hits("/app/validateuser.json");
    logic->login("anna@example.org", password);
    // Every outcome tested here ends by showing an alert, so an alert appearing is the signal that
    // the login has finished.
    pumpUntil([&] { return !platform::AlertPresenter::shared().visibleAlerts().empty(); });
    EXPECT_EQ(guide.hits("/app/validateuser.json"), before + 1);
  }

  // Puts a login in place as if an earlier login had succeeded: the e-mail is bound to
  // YPKAPI::loginHost() and the password is in the keychain under kPickerLoginService.
  void storeLogin() {
    delegate->savePickerLogin("anna@example.org", YPKAPI::loginHost());
    keychain->setPassword(kPickerLoginService, "anna@example.org", "secret");
  }

  std::unique_ptr<platform::Keychain> keychain;
  std::unique_ptr<YPK2AppDelegate> delegate;
  std::unique_ptr<PickerLogin> logic;
  int pops = 0;
};

TEST(PickerLoginButtonTest, IsEnabledOnlyWithBothFields) {
  // The button needs both fields to be non-empty. An empty e-mail or an empty password disables
  // it.
  EXPECT_TRUE(PickerLogin::loginButtonEnabled("a@example.org", "x"));
  EXPECT_FALSE(PickerLogin::loginButtonEnabled("", "x"));
  EXPECT_FALSE(PickerLogin::loginButtonEnabled("a@example.org", ""));
}

TEST_F(PickerLoginTest, SuccessKeepsTheLoginAndClosesTheScreenOnce) {
  loginWith(answer(R"({"login": true})", "application/json"), "secret");
  const auto alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Login successful");
  EXPECT_EQ(alerts[0].message, "You have logged in successfully.");
  EXPECT_EQ(pops, 1);
  EXPECT_TRUE(delegate->validPickerLogin());
  EXPECT_EQ(delegate->pickerLoginEmail(), "anna@example.org");
  // Bound to the scheme, host and port the password went to.
  EXPECT_EQ(delegate->pickerLoginHost(), guide.baseUrl());
  // The password typed is the one kept, under the e-mail as the account name.
  EXPECT_EQ(keychain->password(kPickerLoginService, "anna@example.org"), "secret");
  struct stat info {};
  // The keychain file must exist. Masking st_mode with 0777 leaves only the permission bits, which
  // must be exactly 0600, read and write for the owner only.
  ASSERT_EQ(stat(keychain->filePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PickerLoginTest, WrongPasswordRemovesAKeptLogin) {
  storeLogin();
  loginWith(answer(R"({"login": false, "error": {"id": 10302}})", "application/json"), "wrong");
  const auto alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Login error");
  EXPECT_EQ(alerts[0].message,
            "Incorrect email or password. Try again or contact Yonder Picks if you are a picker.");
  // The service's wrong-password answer clears all three kept parts (e-mail, host and keychain
  // password) as well as the valid flag.
  EXPECT_EQ(delegate->pickerLoginEmail(), std::nullopt);
  EXPECT_EQ(delegate->pickerLoginHost(), std::nullopt);
  EXPECT_EQ(keychain->password(kPickerLoginService, "anna@example.org"), std::nullopt);
  EXPECT_FALSE(delegate->validPickerLogin());
  EXPECT_EQ(pops, 0);
}

TEST_F(PickerLoginTest, OtherFailuresKeepAKeptLogin) {
  storeLogin();
  // The valid flag is set first so the test can show that a 500 answer clears it while the e-mail
  // and password stay kept.
  delegate->setValidPickerLogin(true);
  loginWith(answer("{}", "application/json", 500), "secret");
  const auto alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message,
            "An error occurred with code: 500. Please try again or report the error if you are a "
            "picker.");
  EXPECT_EQ(delegate->pickerLoginEmail(), "anna@example.org");
  EXPECT_EQ(keychain->password(kPickerLoginService, "anna@example.org"), "secret");
  EXPECT_FALSE(delegate->validPickerLogin());
}

}  // namespace
