/*
 * Runs one writer and one reader on the same store file at once, each with its own coordinator and
 * context on its own thread. For 30 rounds, the writer replaces all Place rows with 50 new ones in
 * each save. The reader fetches in a loop until the writer clears writing. Failures, and any fetch
 * that sees part of a round, are counted in atomics and must all stay zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/entitystore/ManagedObjectContext.h"
#include "tests/platform/files/ScratchFolder.h"

using namespace platform;

// A writer and a reader on one store file, each with its own coordinator and
// context on its own thread, as the import and the open guide use it.
TEST(EntityStoreTwoStacks, WritesAndReadsOnOneFileCoexist) {
  ScratchFolder folder;
  const auto model = std::make_shared<ManagedObjectModel>(
      "Places", std::vector<EntityDescription>{EntityDescription(
                    "Place", {{"cmsid", AttributeKind::Text}, {"round", AttributeKind::Integer}})});
  const auto file = folder / "p.sqlite";
  {
    // The store file and its schema are made first and closed, so both threads open an existing
    // store.
    PersistentStoreCoordinator creator(model);
    ASSERT_FALSE(creator.addStore(file));
  }
  constexpr int kRounds = 30;
  constexpr int kPlacesPerRound = 50;
  std::atomic<bool> writing{true};
  std::atomic<int> writeFailures{0};
  std::atomic<int> readFailures{0};
  std::atomic<int> tornReads{0};

  std::thread writer([&] {
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(model);
    if (coordinator->addStore(file, {true, true})) {
      ++writeFailures;
    }
    ManagedObjectContext context(coordinator);
    for (int round = 1; round <= kRounds; ++round) {
      // Deleting the previous round's rows first means every committed state holds exactly 50
      // places, or none before the first save.
      for (const auto& old : context.executeFetch({"Place", {}, {}, false}).objects) {
        context.deleteObject(old);
      }
      for (int i = 0; i < kPlacesPerRound; ++i) {
        auto place = context.insertObject("Place");
        place->setValue("cmsid", std::to_string(i));
        place->setValue("round", std::int64_t{round});
      }
      if (context.save()) {
        ++writeFailures;
      }
    }
    // This is set only after the last save, so the reader's final fetches may see the finished
    // table.
    writing = false;
  });
  std::thread reader([&] {
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(model);
    if (coordinator->addStore(file, {true, true})) {
      ++readFailures;
    }
    ManagedObjectContext context(coordinator);
    // If the writer finishes before the reader starts, this loop may run zero times, and the test
    // still passes.
    while (writing) {
      const auto result = context.executeFetch({"Place", {}, {}, true});
      if (result.error) {
        ++readFailures;
      }
      // A save is one transaction: a reader sees none or all of a round.
      if (!result.objects.empty() && result.objects.size() != kPlacesPerRound) {
        ++tornReads;
      }
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(writeFailures, 0);
  EXPECT_EQ(readFailures, 0);
  EXPECT_EQ(tornReads, 0);
}
