/*
 * Reads the names of the ways in the Monaco extract with osmium, as a sorted list with no repeats.
 * It packs them with TextBlobWriter into blobs of 64 names and checks that sorted neighbours share
 * prefixes in the bytes. Each blob is loaded into a KeyedBlobCache and read back field by field
 * against its own slice of the list. A last pass writes every name into one blob and checks that
 * too.
 */
#include <gtest/gtest.h>
#include <osmium/handler.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/osm/way.hpp>
#include <osmium/visitor.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/KeyedBlobCache.h"
#include "tools/mapc/format/TextBlobWriter.h"

namespace {

// Names per blob: small enough that the extract gives several blobs, so the
// cache also evicts while the test reads.
constexpr std::size_t kNamesPerBlob = 64;

struct WayNames : osmium::handler::Handler {
  // A std::set drops repeated names and keeps them in sorted order, which the blobs rely on to
  // share prefixes.
  std::set<std::string> names;
  void way(const osmium::Way& way) {
    // osmium returns a null pointer when a way has no name tag, so unnamed ways are skipped.
    if (const char* name = way.tags()["name"]) {
      names.emplace(name);
    }
  }
};

std::vector<std::string> monacoWayNames() {
  const char* shared = std::getenv("YPK_SHARED_DIR");
  const std::filesystem::path extract =
      std::filesystem::path(shared ? shared : "") / "data" / "osm" / "monaco.osm.pbf";
  // A missing extract gives an empty list, which the size assertion in the test turns into a
  // failure with a message.
  if (!std::filesystem::exists(extract)) {
    return {};
  }
  // Only ways are decoded, since nodes and relations carry no names this test uses.
  osmium::io::Reader reader(extract.string(), osmium::osm_entity_bits::way);
  WayNames handler;
  osmium::apply(reader, handler);
  reader.close();
  return {handler.names.begin(), handler.names.end()};
}

}  // namespace

TEST(MonacoNames, DecodeFieldByFieldToTheSourceList) {
  const std::vector<std::string> names = monacoWayNames();
  ASSERT_GT(names.size(), 200u) << "the Monaco extract is missing or has no named ways";

  std::vector<std::string> blobs;
  std::vector<std::vector<std::string>> sources;
  mapc::TextBlobWriter writer;
  std::vector<std::string> source;
  std::size_t frontCoded = 0;
  for (const std::string& name : names) {
    ASSERT_TRUE(writer.append(name)) << name;
    source.push_back(name);
    // The blob is flushed at 64 fields or at the last name. Comparing addresses finds the last
    // element even if its text matched an earlier one.
    if (writer.fieldCount() == kNamesPerBlob || &name == &names.back()) {
      blobs.push_back(writer.bytes());
      sources.push_back(source);
      // clear() empties the writer so the next blob starts with no fields.
      writer.clear();
      source.clear();
    }
  }
  for (const std::string& blob : blobs) {
    for (std::size_t i = 0; i + 1 < blob.size(); ++i) {
      // Counts each zero byte followed by a byte below 32, the pattern the test takes as a field
      // that reuses its predecessor's prefix.
      frontCoded += blob[i] == '\0' && static_cast<unsigned char>(blob[i + 1]) < 32;
    }
  }
  // At least a quarter of the names must take part in that pattern.
  EXPECT_GT(frontCoded, names.size() / 4) << "the sorted names should share many prefixes";

  KeyedBlobCache cache;
  for (std::size_t b = 0; b < blobs.size(); ++b) {
    // Each blob goes into the cache under its index as key.
    const auto key = static_cast<std::int32_t>(b);
    MemoryStream blob(reinterpret_cast<std::uint8_t*>(blobs[b].data()), blobs[b].size());
    ASSERT_TRUE(cache.insert(blob, key)) << "blob " << b;
    std::string field;
    for (std::size_t f = 0; f < sources[b].size(); ++f) {
      // Fields are numbered from 1.
      ASSERT_TRUE(cache.getField(static_cast<std::int32_t>(f + 1), field, key));
      ASSERT_EQ(field, sources[b][f]) << "blob " << b << " field " << f + 1;
    }
    // Asking for the field just past the last one must fail.
    EXPECT_FALSE(cache.getField(static_cast<std::int32_t>(sources[b].size() + 1), field, key));
  }

  // One blob of every name, as a whole text bucket record would hold it.
  for (const std::string& name : names) {
    // The writer was cleared after the last flush, so this blob holds every name, in sorted order.
    ASSERT_TRUE(writer.append(name));
  }
  std::string whole = writer.bytes();
  MemoryStream wholeBlob(reinterpret_cast<std::uint8_t*>(whole.data()), whole.size());
  // Key -1 cannot clash with the per-blob keys 0 to n-1.
  ASSERT_TRUE(cache.insert(wholeBlob, -1));
  std::string field;
  for (std::size_t f = 0; f < names.size(); ++f) {
    ASSERT_TRUE(cache.getField(static_cast<std::int32_t>(f + 1), field, -1));
    ASSERT_EQ(field, names[f]);
  }
}
