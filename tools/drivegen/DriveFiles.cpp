/*
 * Writes a drive's four files in a fixed order: the reported log, the true log, the GPX log and
 * the path. Because the calls are chained with &&, the first failure stops the rest and leaves
 * `error` naming that file. The two loggers share writeLog, which opens, writes each fix and
 * closes, judging success by the writes, the stream's error flag and the close.
 */
#include "tools/drivegen/DriveFiles.h"

#include <cstdio>

#include "shared/vxcc/positioning/records/GPXLogger.h"
#include "shared/vxcc/positioning/records/PositionLogger.h"

namespace {

// The loggers report no write errors of their own: the stream's error flag tells of the
// lines written so far (the GPX log writes its whole file only as it closes).
bool writeLog(BaseLogger& logger, const std::vector<GpsPosition>& positions, std::string& error) {
  // A failed open skips every write, but close is still called below.
  bool written = logger.open();
  for (const GpsPosition& position : positions) {
    written = written && logger.writePosition(position);
  }
  if (written) {
    // Flushing first pushes buffered lines out, so ferror also reflects their failures.
    std::fflush(logger.file());
    written = std::ferror(logger.file()) == 0;
  }
  // close() comes first so it runs even after a failure.
  written = logger.close() && written;
  if (!written) {
    error = "cannot write " + logger.path();
  }
  return written;
}

bool writePath(const std::string& file, const RoadGraph& graph,
               const std::vector<PathStretch>& path, std::string& error) {
  // When fopen fails, written starts false and the && keeps fprintf from ever getting a null
  // stream.
  FILE* out = std::fopen(file.c_str(), "w");
  bool written = out != nullptr;
  for (const PathStretch& stretch : path) {
    const SegmentForMatching& segment = graph.segments()[stretch.directed.segment];
    // One line per stretch, for example "12 3 1 45.20": tile, segment index, direction, length.
    written = written && std::fprintf(out, "%d %d %d %.2f\n", segment.tileId, segment.segmentIndex,
                                      stretch.directed.forward ? 1 : 0, segment.lengthMetres) > 0;
  }
  if (out != nullptr) {
    written = std::fclose(out) == 0 && written;
  }
  if (!written) {
    error = "cannot write " + file;
  }
  return written;
}

}  // namespace

bool writeDriveFiles(const std::string& prefix, const RoadGraph& graph,
                     const std::vector<PathStretch>& path, const DriveFixes& fixes,
                     std::string& error) {
  PositionLogger reported(prefix + ".log", BaseLogger::Write);
  PositionLogger truth(prefix + ".truth.log", BaseLogger::Write);
  GPXLogger gpx(prefix + ".gpx", BaseLogger::Write);
  return writeLog(reported, fixes.reported, error) && writeLog(truth, fixes.truth, error) &&
         writeLog(gpx, fixes.reported, error) && writePath(prefix + ".path", graph, path, error);
}
