/*
 * Collects, during osmium's area assembly, the identity of each object the assembler complains
 * about. The assembler calls the overridden report hooks, and each one goes through mark(), which
 * stores the base class's current object type and id as a pair. After assembly the queries only
 * test membership in the two sets. Because pairs are ordered by type and then by id, objects()
 * returns the objects in that order, relations after ways.
 */
#pragma once

#include <cstddef>
#include <set>
#include <utility>

#include <osmium/area/problem_reporter.hpp>

namespace mapc {

// Remembers every object osmium's area assembler reported a problem for, and which of
// them had a ring that does not close.
class AreaProblemCollector : public osmium::area::ProblemReporter {
 public:
  bool hasProblem(osmium::item_type type, osmium::object_id_type id) const {
    return objects_.count({type, id}) != 0;
  }
  bool hasOpenRing(osmium::item_type type, osmium::object_id_type id) const {
    return openRings_.count({type, id}) != 0;
  }
  // Counts distinct objects, not reports.
  std::size_t problemCount() const { return objects_.size(); }
  // The reference stays valid only as long as the collector does.
  const std::set<std::pair<osmium::item_type, osmium::object_id_type>>& objects() const {
    return objects_;
  }

  void report_duplicate_node(osmium::object_id_type, osmium::object_id_type,
                             osmium::Location) override;
  void report_touching_ring(osmium::object_id_type, osmium::Location) override;
  void report_intersection(osmium::object_id_type, osmium::Location, osmium::Location,
                           osmium::object_id_type, osmium::Location, osmium::Location,
                           osmium::Location) override;
  void report_duplicate_segment(const osmium::NodeRef&, const osmium::NodeRef&) override;
  void report_overlapping_segment(const osmium::NodeRef&, const osmium::NodeRef&) override;
  void report_ring_not_closed(const osmium::NodeRef&, const osmium::Way*) override;
  void report_role_should_be_outer(osmium::object_id_type, osmium::Location,
                                   osmium::Location) override;
  void report_role_should_be_inner(osmium::object_id_type, osmium::Location,
                                   osmium::Location) override;
  void report_way_in_multiple_rings(const osmium::Way&) override;
  void report_inner_with_same_tags(const osmium::Way&) override;
  void report_invalid_location(osmium::object_id_type, osmium::object_id_type) override;
  void report_duplicate_way(const osmium::Way&) override;
  void report_way(const osmium::Way&) override;

 private:
  // Reads the base class's current object, so it has meaning only inside a report hook.
  void mark() { objects_.insert({m_object_type, m_object_id}); }

  std::set<std::pair<osmium::item_type, osmium::object_id_type>> objects_;
  // A subset of objects_.
  std::set<std::pair<osmium::item_type, osmium::object_id_type>> openRings_;
};

}  // namespace mapc
