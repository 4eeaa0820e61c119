/*
 * Collects a multi-name text for each named node and way of a PBF extract and writes the texts as
 * lines in the order libosmium delivers the objects. The reader loads only nodes and ways, without
 * metadata, so relations never contribute. The collector gathers every text in memory first, and
 * the file is then written in one pass whose stream state is checked only after closing.
 */
#include "tools/mapc/NamesCommand.h"

#include <osmium/handler.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/visitor.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/mapc/InputOutputArguments.h"

namespace mapc {

namespace {

// Field order of the engine's multi-name texts: local, then map languages 1 to 6.
constexpr const char* kNameKeys[] = {"name",    "name:en", "name:de", "name:fr",
                                     "name:it", "name:es", "name:ru"};

// Every text has seven fields and six '#' separators, with empty fields where a key is missing:
// tags that give only name "Wien" and name:en "Vienna" produce "Wien#Vienna#####".
std::string multiNameOf(const osmium::TagList& tags) {
  std::string text;
  for (const char* key : kNameKeys) {
    if (!text.empty() || key != kNameKeys[0]) {
      text += '#';
    }
    const char* value = tags.get_value_by_key(key);
    if (value != nullptr) {
      // The separators of the text cannot appear inside a field.
      for (const char* c = value; *c != '\0'; ++c) {
        text += (*c == '#' || *c == '/' || *c == '\n') ? ' ' : *c;
      }
    }
  }
  return text;
}

class NameCollector : public osmium::handler::Handler {
 public:
  void node(const osmium::Node& node) { collect(node.tags()); }
  void way(const osmium::Way& way) { collect(way.tags()); }

  std::vector<std::string> names;

 private:
  // Only objects that carry a plain "name" key count; an object with only translated names such as
  // name:en is skipped.
  void collect(const osmium::TagList& tags) {
    if (tags.has_key("name")) {
      names.push_back(multiNameOf(tags));
    }
  }
};

}  // namespace

int runNamesCommand(int argc, char** argv) {
  std::string input;
  std::string output;
  if (!parseInputOutput(argc, argv, input, output)) {
    std::fprintf(stderr, "usage: mapc names --input PBF --output FILE\n");
    return 2;
  }
  NameCollector collector;
  try {
    osmium::io::Reader reader(input, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way,
                              osmium::io::read_meta::no);
    osmium::apply(reader, collector);
    reader.close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mapc names: cannot read %s: %s\n", input.c_str(), e.what());
    return 1;
  }
  const std::filesystem::path target(output);
  std::error_code error;
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), error);
  }
  // The file is truncated and written in place; a failure is noticed only after close, and
  // whatever was written stays on disk.
  std::ofstream out(output, std::ios::trunc);
  for (const std::string& name : collector.names) {
    out << name << '\n';
  }
  out.close();
  if (!out) {
    std::fprintf(stderr, "mapc names: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("mapc names: wrote %zu multi-name texts\n", collector.names.size());
  return 0;
}

}  // namespace mapc
