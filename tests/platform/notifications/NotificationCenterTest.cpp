/*
 * Tests NotificationCenter: observers register a callback for a name, optionally filtered by
 * sender, and post calls them before returning, in registration order, passing typed values that
 * are read back with value<T>. The ObserverToken from addObserver owns the registration: removing
 * it, reassigning it or destroying it ends the registration, and it may outlive its centre.
 * postOnMainQueue defers delivery to the main loop, and the delivery is dropped if the centre is
 * gone by then. The threaded tests require removal to wait for a callback that is running and
 * forbid any callback after removal returns.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"

using namespace std::chrono_literals;
using platform::MainLoop;
using platform::Notification;
using platform::NotificationCenter;
using platform::ObserverToken;

namespace {

// A type of the test's own, stored in user info to show that value<T> works with types the library
// does not know.
struct Location {
  double latitude;
  double longitude;
};

TEST(NotificationCenter, DeliversToObserversOfTheNameInTheOrderAdded) {
  NotificationCenter center;
  std::vector<std::string> calls;
  auto first =
      center.addObserver("CITY_DIDCHANGE", [&](const Notification&) { calls.push_back("first"); });
  auto other =
      center.addObserver("UNITS_DIDCHANGE", [&](const Notification&) { calls.push_back("other"); });
  auto second = center.addObserver("CITY_DIDCHANGE", [&](const Notification& notification) {
    calls.push_back("second:" + notification.name);
  });
  center.post("CITY_DIDCHANGE");
  // The UNITS_DIDCHANGE observer registered between the two is skipped, and posting a name that
  // has no observers calls nothing.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second:CITY_DIDCHANGE"}));
  center.post("NOBODY_LISTENS");
  EXPECT_EQ(calls.size(), 2u);
}

TEST(NotificationCenter, CarriesUserInfoOfAnyType) {
  NotificationCenter center;
  std::optional<double> progress;
  std::optional<double> previousLatitude;
  // Starts as a non-null dummy, so the later check proves that value<std::string> really returned
  // nullptr for a key holding a double.
  const std::string* wrongType = reinterpret_cast<const std::string*>(1);
  auto progressObserver = center.addObserver("DOWNLOAD_PROGRESS", [&](const Notification& n) {
    if (const double* value = n.value<double>("progress")) {
      progress = *value;
    }
    wrongType = n.value<std::string>("progress");
  });
  auto locationObserver = center.addObserver("LOCATION_DIDUPDATE", [&](const Notification& n) {
    const auto* previous = n.value<Location>("previous");
    const auto* current = n.value<Location>("current");
    if (previous != nullptr && current != nullptr) {
      previousLatitude = previous->latitude;
    }
  });
  center.post("DOWNLOAD_PROGRESS", nullptr, {{"progress", 0.5}});
  center.post("LOCATION_DIDUPDATE", nullptr,
              {{"previous", Location{43.73, 7.42}}, {"current", Location{43.74, 7.43}}});
  EXPECT_EQ(progress, 0.5);
  EXPECT_EQ(wrongType, nullptr);
  EXPECT_EQ(previousLatitude, 43.73);
}

TEST(NotificationCenter, SenderFilterSelectsWhoseNotificationsArrive) {
  NotificationCenter center;
  // Two distinct objects with equal values: the filter compares addresses, so only identity
  // matters.
  const int senderA = 0;
  const int senderB = 0;
  struct Case {
    const void* filter;
    const void* poster;
    bool delivered;
  };
  // A null filter accepts any sender, including null; a set filter accepts only that exact sender,
  // so another object or a null sender is refused.
  const std::vector<Case> cases{
      {nullptr, nullptr, true},    {nullptr, &senderA, true},  {&senderA, &senderA, true},
      {&senderA, &senderB, false}, {&senderA, nullptr, false},
  };
  for (size_t index = 0; index < cases.size(); ++index) {
    bool delivered = false;
    // Each case's token is destroyed at the end of its iteration, so observers from earlier cases
    // cannot set delivered in later ones.
    auto token = center.addObserver(
        "INSTALLED_MAPS", [&](const Notification&) { delivered = true; }, cases[index].filter);
    center.post("INSTALLED_MAPS", cases[index].poster);
    EXPECT_EQ(delivered, cases[index].delivered) << "case " << index;
  }
}

TEST(NotificationCenter, TokenRemovesTheObserverWhenRemovedOrDestroyed) {
  NotificationCenter center;
  int calls = 0;
  auto removed = center.addObserver("INSTALLED_ALL", [&](const Notification&) { ++calls; });
  {
    auto scoped = center.addObserver("INSTALLED_ALL", [&](const Notification&) { ++calls; });
  }
  ObserverToken moved =
      center.addObserver("INSTALLED_ALL", [&](const Notification&) { calls += 100; });
  ObserverToken target = std::move(moved);
  // Moving leaves the source token inactive and hands the registration to target.
  EXPECT_FALSE(moved.isActive());
  removed.remove();
  removed.remove();
  center.post("INSTALLED_ALL");
  // Only the moved observer's +100 counts: removed was removed and scoped was destroyed, and
  // calling remove twice did no harm.
  EXPECT_EQ(calls, 100);
  target = ObserverToken();
  center.post("INSTALLED_ALL");
  EXPECT_EQ(calls, 100);
}

TEST(NotificationCenter, TokenMayOutliveItsCentre) {
  ObserverToken token;
  {
    NotificationCenter center;
    // The centre is destroyed while the token still refers to it; removing afterwards simply
    // leaves the token inactive.
    token = center.addObserver("DOWNLOAD_STOP", [](const Notification&) {});
  }
  token.remove();
  EXPECT_FALSE(token.isActive());
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesOrOthersAndAddDuringDelivery) {
  NotificationCenter center;
  std::vector<std::string> calls;
  ObserverToken self;
  ObserverToken later;
  ObserverToken added;
  // During delivery this callback removes itself and the next observer and adds a new one, so
  // later is not called in this post and added first runs on the next post.
  self = center.addObserver("INSTALLED_HTML", [&](const Notification&) {
    calls.push_back("self");
    self.remove();
    later.remove();
    added = center.addObserver("INSTALLED_HTML",
                               [&](const Notification&) { calls.push_back("added"); });
  });
  later =
      center.addObserver("INSTALLED_HTML", [&](const Notification&) { calls.push_back("later"); });
  center.post("INSTALLED_HTML");
  EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
  center.post("INSTALLED_HTML");
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "added"}));
}

TEST(NotificationCenter, PostOnMainQueueDeliversLaterOnTheMainThread) {
  MainLoop::bindToCurrentThread();
  NotificationCenter center;
  std::atomic<int> delivered{0};
  std::atomic<bool> onMain{false};
  auto token = center.addObserver("MAPS_CATALOG_DOWNLOADED", [&](const Notification& n) {
    onMain = MainLoop::isMainThread();
    if (n.value<int>("count") != nullptr) {
      ++delivered;
    }
  });
  std::thread worker([&] {
    center.postOnMainQueue(Notification{"MAPS_CATALOG_DOWNLOADED", nullptr, {{"count", 3}}});
  });
  worker.join();
  // The worker has finished, yet nothing is delivered until the main loop runs.
  EXPECT_EQ(delivered, 0);
  EXPECT_TRUE(MainLoop::runUntil([&] { return delivered == 1; }, 20s));
  EXPECT_TRUE(onMain);
}

TEST(NotificationCenter, PostOnMainQueueIsDroppedWhenTheCentreIsGone) {
  MainLoop::bindToCurrentThread();
  int delivered = 0;
  {
    NotificationCenter center;
    auto token = center.addObserver("XMLParsingFinishedNotification",
                                    [&](const Notification&) { ++delivered; });
    // Queued while the centre lives; the centre and token are destroyed before the loop runs, so
    // nothing arrives.
    center.postOnMainQueue(Notification{"XMLParsingFinishedNotification"});
  }
  MainLoop::runOnce();
  EXPECT_EQ(delivered, 0);
}

TEST(NotificationCenter, DefaultCentreIsShared) {
  EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
  int calls = 0;
  auto token = NotificationCenter::defaultCenter().addObserver(
      "LOCATION_DIDFAIL", [&](const Notification&) { ++calls; });
  NotificationCenter::defaultCenter().post("LOCATION_DIDFAIL");
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, RemovalWaitsForADeliveryRunningOnAnotherThread) {
  NotificationCenter center;
  std::promise<void> entered;
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<bool> inHandler{false};
  // The handler signals that it has started and then blocks until released, so the removal below
  // is attempted while it runs on the poster thread.
  auto token = center.addObserver("DOWNLOAD_PROGRESS", [&, released](const Notification&) {
    inHandler = true;
    entered.set_value();
    released.wait();
    std::this_thread::sleep_for(10ms);
    inHandler = false;
  });
  std::thread poster([&] { center.post("DOWNLOAD_PROGRESS"); });
  ASSERT_EQ(entered.get_future().wait_for(20s), std::future_status::ready);

  std::atomic<bool> removalReturned{false};
  bool handlerRunningAtReturn = true;
  std::thread remover([&] {
    token.remove();
    handlerRunningAtReturn = inHandler.load();
    removalReturned = true;
  });
  // After 30 ms the removal must still be blocked, because the handler has not yet been released.
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(removalReturned);
  release.set_value();
  remover.join();
  poster.join();
  // The handler had already finished by the time remove returned.
  EXPECT_FALSE(handlerRunningAtReturn);
}

TEST(NotificationCenter, ConcurrentPostsAndRemovalsNeverCallARemovedObserver) {
  NotificationCenter center;
  constexpr int kPosters = 4;
  constexpr int kChurners = 4;
  std::atomic<bool> stop{false};
  std::atomic<int> lateCalls{0};
  std::atomic<long> calls{0};

  std::vector<std::thread> threads;
  for (int index = 0; index < kPosters; ++index) {
    threads.emplace_back([&] {
      while (!stop) {
        center.post("DOWNLOAD_PROGRESS", nullptr, {{"progress", 0.25}});
      }
    });
  }
  for (int index = 0; index < kChurners; ++index) {
    threads.emplace_back([&] {
      for (int round = 0; round < 300; ++round) {
        auto removed = std::make_shared<std::atomic<bool>>(false);
        auto token = center.addObserver("DOWNLOAD_PROGRESS", [&, removed](const Notification&) {
          // removed is set only after remove returns, so any call that sees it true ran after
          // removal.
          if (*removed) {
            ++lateCalls;
          }
          ++calls;
        });
        std::this_thread::yield();
        token.remove();
        *removed = true;
      }
    });
  }
  // Churners are joined first and only then does stop end the posting loops, so posts go on
  // through every add and remove.
  for (int index = kPosters; index < kPosters + kChurners; ++index) {
    threads[index].join();
  }
  stop = true;
  for (int index = 0; index < kPosters; ++index) {
    threads[index].join();
  }
  EXPECT_EQ(lateCalls, 0);
  EXPECT_GT(calls, 0);
}

}  // namespace
