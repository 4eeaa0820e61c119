#pragma once

#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/file.hpp>
#include <osmium/io/reader.hpp>
#include <osmium/osm/box.hpp>
#include <osmium/relations/relations_manager.hpp>
#include <osmium/thread/pool.hpp>
#include <osmium/visitor.hpp>

#include "tools/mapc/osm/AreaProblemCollector.h"

namespace mapc {

// The box the extract's header declares; invalid when it declares none.
inline osmium::Box readHeaderBox(const osmium::io::File& file, osmium::thread::Pool& pool) {
  osmium::io::Reader headerReader(file, pool, osmium::osm_entity_bits::nothing);
  const osmium::Box box = headerReader.header().joined_boxes();
  headerReader.close();
  return box;
}

// Reads the extract in the two passes area assembly needs: the multipolygon relations first,
// then every object with its node locations. Objects go to `objects`, assembled areas (closed
// ways and multipolygons) to `areas`, and the assembler's complaints to `problems`. The
// file's blocks are decoded on `pool`.
template <typename ObjectHandler, typename AreaHandler>
void readWithAssembledAreas(const osmium::io::File& file, osmium::thread::Pool& pool,
                            AreaProblemCollector& problems, ObjectHandler& objects,
                            AreaHandler& areas) {
  osmium::area::Assembler::config_type config;
  config.problem_reporter = &problems;
  config.create_empty_areas = false;
  osmium::area::MultipolygonManager<osmium::area::Assembler> manager(config,
                                                                     osmium::TagsFilter(true));
  osmium::io::Reader relationReader(file, pool, osmium::osm_entity_bits::relation);
  osmium::apply(relationReader, manager);
  relationReader.close();
  manager.prepare_for_lookup();

  using LocationIndex =
      osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
  LocationIndex index;
  osmium::handler::NodeLocationsForWays<LocationIndex> locations(index);
  locations.ignore_errors();
  osmium::io::Reader reader(file, pool, osmium::io::read_meta::no);
  osmium::apply(
      reader, locations, objects,
      manager.handler([&areas](osmium::memory::Buffer&& buffer) { osmium::apply(buffer, areas); }));
  reader.close();
}

}  // namespace mapc
