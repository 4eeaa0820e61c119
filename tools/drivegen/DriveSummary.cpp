/*
 * Walks a drive's path stretches to count them and measure their length. It collects street names
 * with consecutive repeats merged, and it sums the metres driven through each unbroken run of
 * tunnel segments. printDriveSummary prints the result as text.
 */
#include "tools/drivegen/DriveSummary.h"

#include "shared/vxcc/data/formats/TextId.h"
#include "tools/maptiles/CompiledMapTiles.h"

bool summariseDrive(const CompiledMapTiles& tiles, const RoadGraph& graph,
                    const std::vector<PathStretch>& path, std::size_t fixes, DriveSummary& summary,
                    std::string& error) {
  // Resets every field, so the street and tunnel lists start empty even when `summary` is reused.
  summary = {path.size(), pathLength(path), fixes, {}, {}};
  bool inTunnel = false;
  for (const PathStretch& stretch : path) {
    const SegmentForMatching& segment = graph.segments()[stretch.directed.segment];
    const auto nameId = static_cast<uint32_t>(segment.nameTextId);
    // When the name id does not name a text, the segment's second text id is used instead.
    const uint32_t textId =
        TextId(nameId).namesText() ? nameId : static_cast<uint32_t>(segment.secondNameTextId);
    std::string name;
    // The first unreadable text ends the walk, leaving `summary` partly filled.
    if (!tiles.text(textId, name, error)) {
      return false;
    }
    // Only consecutive repeats are merged: A, A, B, A gives A, B, A. Empty names are skipped.
    if (!name.empty() && (summary.streets.empty() || summary.streets.back() != name)) {
      summary.streets.push_back(name);
    }
    if (segment.inTunnel) {
      if (!inTunnel) {
        summary.tunnels.push_back(0.0);
      }
      // Adds only the part of the segment the stretch covers, and consecutive tunnel stretches sum
      // into one run.
      summary.tunnels.back() += stretch.to - stretch.from;
    }
    inTunnel = segment.inTunnel;
  }
  return true;
}

void printDriveSummary(const DriveSummary& summary, FILE* out) {
  std::fprintf(out, "segments: %zu\nlength: %.1f m\nfixes: %zu\nstreets:", summary.segments,
               summary.lengthMetres, summary.fixes);
  for (std::size_t i = 0; i < summary.streets.size(); ++i) {
    // Gives "streets: A, B": a space before the first name, then a comma and space before each
    // later one.
    std::fprintf(out, "%s %s", i == 0 ? "" : ",", summary.streets[i].c_str());
  }
  std::fprintf(out, "\ntunnels: %zu", summary.tunnels.size());
  for (const double metres : summary.tunnels) {
    std::fprintf(out, " (%.1f m)", metres);
  }
  std::fputc('\n', out);
}
