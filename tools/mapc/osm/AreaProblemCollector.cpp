/*
 * Implements each hook of osmium's area problem reporter in the same way. The hook ignores the
 * details it is given and records the object being assembled, which the base class holds in
 * m_object_type and m_object_id. The ring-not-closed hook also records that object as having an
 * open ring. Both records are sets, so an object reported many times, or for several kinds of
 * problem, is stored once.
 */
#include "tools/mapc/osm/AreaProblemCollector.h"

namespace mapc {

void AreaProblemCollector::report_duplicate_node(osmium::object_id_type, osmium::object_id_type,
                                                 osmium::Location) {
  mark();
}

void AreaProblemCollector::report_touching_ring(osmium::object_id_type, osmium::Location) {
  mark();
}

void AreaProblemCollector::report_intersection(osmium::object_id_type, osmium::Location,
                                               osmium::Location, osmium::object_id_type,
                                               osmium::Location, osmium::Location,
                                               osmium::Location) {
  mark();
}

void AreaProblemCollector::report_duplicate_segment(const osmium::NodeRef&,
                                                    const osmium::NodeRef&) {
  mark();
}

void AreaProblemCollector::report_overlapping_segment(const osmium::NodeRef&,
                                                      const osmium::NodeRef&) {
  mark();
}

void AreaProblemCollector::report_ring_not_closed(const osmium::NodeRef&, const osmium::Way*) {
  mark();
  // mark() runs first, so every object in the open-ring set is also in the problem set.
  openRings_.insert({m_object_type, m_object_id});
}

void AreaProblemCollector::report_role_should_be_outer(osmium::object_id_type, osmium::Location,
                                                       osmium::Location) {
  mark();
}

void AreaProblemCollector::report_role_should_be_inner(osmium::object_id_type, osmium::Location,
                                                       osmium::Location) {
  mark();
}

void AreaProblemCollector::report_way_in_multiple_rings(const osmium::Way&) {
  mark();
}

void AreaProblemCollector::report_inner_with_same_tags(const osmium::Way&) {
  mark();
}

void AreaProblemCollector::report_invalid_location(osmium::object_id_type, osmium::object_id_type) {
  mark();
}

void AreaProblemCollector::report_duplicate_way(const osmium::Way&) {
  mark();
}

void AreaProblemCollector::report_way(const osmium::Way&) {
  mark();
}

}  // namespace mapc
