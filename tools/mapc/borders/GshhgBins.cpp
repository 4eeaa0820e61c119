/*
 * Fills a GshhgBins by handing readBinnedFile the path, the struct itself and a table that pairs
 * each integer NetCDF variable name with the array it goes into; its result and error pass
 * straight through.
 */
#include "tools/mapc/borders/GshhgBins.h"

#include "tools/mapc/borders/BinnedFile.h"

namespace mapc {

bool readGshhgBins(const std::string& path, GshhgBins& bins, std::string& error) {
  return readBinnedFile(path, bins,
                        {{"Id_of_first_segment_in_a_bin", &bins.firstSegmentOfBin},
                         {"N_segments_in_a_bin", &bins.segmentsInBin},
                         {"N_points_for_a_segment", &bins.pointsInSegment},
                         {"Id_of_first_point_in_a_segment", &bins.firstPointOfSegment},
                         {"Hierarchial_level_of_a_segment", &bins.levelOfSegment}},
                        error);
}

}  // namespace mapc
