#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mapc {

// A NetCDF file opened for reading, closed with the object. The readers take one-dimensional
// (or scalar) variables and refuse those longer than a file of the world shoreline and
// boundary data can hold.
class NetcdfFile {
 public:
  explicit NetcdfFile(const std::string& path);
  ~NetcdfFile();
  NetcdfFile(const NetcdfFile&) = delete;
  NetcdfFile& operator=(const NetcdfFile&) = delete;

  bool open() const { return id_ >= 0; }

  // The values converted to 32-bit integers by the library.
  bool readIntegers(const char* name, std::vector<int32_t>& values) const;
  // Signed shorts holding unsigned fractions, as the relative coordinates are stored.
  bool readFractions(const char* name, std::vector<uint16_t>& values) const;
  bool readScalar(const char* name, int32_t& value) const;

 private:
  // The variable's id and length; false for a missing, many-dimensional or too long one.
  bool lookUp(const char* name, int& variable, std::size_t& length) const;

  int id_ = -1;
};

}  // namespace mapc
