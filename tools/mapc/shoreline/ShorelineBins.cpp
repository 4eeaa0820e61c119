/*
 * Fills the bin and segment index arrays of ShorelineBins from a binned NetCDF file through
 * readBinnedFile. Each variable name is paired with the vector that receives it, and the first
 * failure is reported through error.
 */
#include "tools/mapc/shoreline/ShorelineBins.h"

#include "tools/mapc/borders/BinnedFile.h"

namespace mapc {

bool readShorelineBins(const std::string& path, ShorelineBins& bins, std::string& error) {
  return readBinnedFile(path, bins,
                        {{"Embedded_node_levels_in_a_bin", &bins.cornerLevelsOfBin},
                         {"Id_of_first_segment_in_a_bin", &bins.firstSegmentOfBin},
                         {"N_segments_in_a_bin", &bins.segmentsInBin},
                         {"Embedded_npts_levels_exit_entry_for_a_segment", &bins.segmentInfo},
                         {"Id_of_first_point_in_a_segment", &bins.firstPointOfSegment}},
                        error);
}

}  // namespace mapc
