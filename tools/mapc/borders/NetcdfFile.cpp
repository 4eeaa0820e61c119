/*
 * Reads variables of a NetCDF file through the C library, holding the file id for the object's
 * lifetime. A failed open leaves the id at -1, which open() reports and the destructor skips.
 * Every reader first goes through lookUp, which admits only scalar or one-dimensional variables of
 * at most 2^24 entries.
 */
#include "tools/mapc/borders/NetcdfFile.h"

#include <netcdf.h>

#include <cstddef>

namespace mapc {

namespace {

// The full-resolution files have a few million points; a file declaring more is not one
// of these.
constexpr std::size_t kMaxEntries = std::size_t{1} << 24;

}  // namespace

NetcdfFile::NetcdfFile(const std::string& path) {
  if (nc_open(path.c_str(), NC_NOWRITE, &id_) != NC_NOERR) {
    id_ = -1;
  }
}

NetcdfFile::~NetcdfFile() {
  if (id_ >= 0) {
    nc_close(id_);
  }
}

// A scalar has no dimension and counts as length 1; a one-dimensional variable takes its
// dimension's length.
bool NetcdfFile::lookUp(const char* name, int& variable, std::size_t& length) const {
  int dimensions = 0;
  if (nc_inq_varid(id_, name, &variable) != NC_NOERR ||
      nc_inq_varndims(id_, variable, &dimensions) != NC_NOERR || dimensions > 1) {
    return false;
  }
  length = 1;
  if (dimensions == 1) {
    int dimension = 0;
    if (nc_inq_vardimid(id_, variable, &dimension) != NC_NOERR ||
        nc_inq_dimlen(id_, dimension, &length) != NC_NOERR || length > kMaxEntries) {
      return false;
    }
  }
  return true;
}

bool NetcdfFile::readIntegers(const char* name, std::vector<int32_t>& values) const {
  int variable = 0;
  std::size_t length = 0;
  if (!lookUp(name, variable, length)) {
    return false;
  }
  values.resize(length);
  // An empty variable succeeds without a library read.
  return length == 0 || nc_get_var_int(id_, variable, values.data()) == NC_NOERR;
}

bool NetcdfFile::readFractions(const char* name, std::vector<uint16_t>& values) const {
  int variable = 0;
  std::size_t length = 0;
  if (!lookUp(name, variable, length)) {
    return false;
  }
  std::vector<short> raw(length);
  if (length != 0 && nc_get_var_short(id_, variable, raw.data()) != NC_NOERR) {
    return false;
  }
  values.resize(length);
  // Each signed short keeps its bits as unsigned, so −1 becomes 65535 and −32768 becomes 32768.
  for (std::size_t index = 0; index < length; ++index) {
    values[index] = static_cast<uint16_t>(raw[index]);
  }
  return true;
}

bool NetcdfFile::readScalar(const char* name, int32_t& value) const {
  std::vector<int32_t> values;
  // A one-dimensional variable with a single entry passes as a scalar too.
  if (!readIntegers(name, values) || values.size() != 1) {
    return false;
  }
  value = values[0];
  return true;
}

}  // namespace mapc
