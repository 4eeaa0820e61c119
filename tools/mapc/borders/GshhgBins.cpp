#include "tools/mapc/borders/GshhgBins.h"

#include <netcdf.h>

#include <cstddef>

namespace mapc {

namespace {

// The full-resolution border file has about two million points; a file declaring more
// is not one of these.
constexpr std::size_t kMaxEntries = std::size_t{1} << 24;

class NetcdfFile {
 public:
  explicit NetcdfFile(const std::string& path) {
    if (nc_open(path.c_str(), NC_NOWRITE, &id_) != NC_NOERR) {
      id_ = -1;
    }
  }
  ~NetcdfFile() {
    if (id_ >= 0) {
      nc_close(id_);
    }
  }
  NetcdfFile(const NetcdfFile&) = delete;
  NetcdfFile& operator=(const NetcdfFile&) = delete;

  bool open() const { return id_ >= 0; }

  // A one-dimensional (or scalar) variable, converted to `T` by the library.
  template <typename T>
  bool read(const char* name, std::vector<T>& values) const {
    int variable = 0;
    int dimensions = 0;
    if (nc_inq_varid(id_, name, &variable) != NC_NOERR ||
        nc_inq_varndims(id_, variable, &dimensions) != NC_NOERR || dimensions > 1) {
      return false;
    }
    std::size_t length = 1;
    if (dimensions == 1) {
      int dimension = 0;
      if (nc_inq_vardimid(id_, variable, &dimension) != NC_NOERR ||
          nc_inq_dimlen(id_, dimension, &length) != NC_NOERR || length > kMaxEntries) {
        return false;
      }
    }
    values.resize(length);
    if (length == 0) {
      return true;
    }
    if constexpr (sizeof(T) == sizeof(int32_t)) {
      return nc_get_var_int(id_, variable, values.data()) == NC_NOERR;
    } else {
      // The relative coordinates are stored as signed shorts holding unsigned fractions.
      std::vector<short> raw(length);
      if (nc_get_var_short(id_, variable, raw.data()) != NC_NOERR) {
        return false;
      }
      for (std::size_t index = 0; index < length; ++index) {
        values[index] = static_cast<T>(static_cast<uint16_t>(raw[index]));
      }
      return true;
    }
  }

  bool readScalar(const char* name, int32_t& value) const {
    std::vector<int32_t> values;
    if (!read(name, values) || values.size() != 1) {
      return false;
    }
    value = values[0];
    return true;
  }

 private:
  int id_ = -1;
};

}  // namespace

bool readGshhgBins(const std::string& path, GshhgBins& bins, std::string& error) {
  const NetcdfFile file(path);
  if (!file.open()) {
    error = "cannot open " + path + " as a NetCDF file";
    return false;
  }
  const auto missing = [&error, &path](const char* name) {
    error = path + " has no readable variable " + name;
    return false;
  };
  const struct {
    const char* name;
    int32_t& value;
  } scalars[] = {{"Bin_size_in_minutes", bins.binSizeMinutes},
                 {"N_bins_in_360_longitude_range", bins.binsPerLongitude},
                 {"N_bins_in_180_degree_latitude_range", bins.binsPerLatitude}};
  for (const auto& scalar : scalars) {
    if (!file.readScalar(scalar.name, scalar.value)) {
      return missing(scalar.name);
    }
  }
  const struct {
    const char* name;
    std::vector<int32_t>& values;
  } arrays[] = {{"Id_of_first_segment_in_a_bin", bins.firstSegmentOfBin},
                {"N_segments_in_a_bin", bins.segmentsInBin},
                {"N_points_for_a_segment", bins.pointsInSegment},
                {"Id_of_first_point_in_a_segment", bins.firstPointOfSegment},
                {"Hierarchial_level_of_a_segment", bins.levelOfSegment}};
  for (const auto& array : arrays) {
    if (!file.read(array.name, array.values)) {
      return missing(array.name);
    }
  }
  if (!file.read("Relative_longitude_from_SW_corner_of_bin", bins.relativeLongitude)) {
    return missing("Relative_longitude_from_SW_corner_of_bin");
  }
  if (!file.read("Relative_latitude_from_SW_corner_of_bin", bins.relativeLatitude)) {
    return missing("Relative_latitude_from_SW_corner_of_bin");
  }
  return true;
}

}  // namespace mapc
