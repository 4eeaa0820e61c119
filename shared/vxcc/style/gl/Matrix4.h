#pragma once

#include <array>

// A 4 × 4 float matrix in column-major order (element = column × 4 + row), the layout
// glUniformMatrix4fv takes without transposing.
struct Matrix4 {
  std::array<float, 16> m{};

  static constexpr Matrix4 identity() {
    Matrix4 result;
    result.m[0] = result.m[5] = result.m[10] = result.m[15] = 1.0f;
    return result;
  }

  float& operator[](int index) { return m[static_cast<std::size_t>(index)]; }
  float operator[](int index) const { return m[static_cast<std::size_t>(index)]; }
  const float* data() const { return m.data(); }

  friend bool operator==(const Matrix4&, const Matrix4&) = default;
};

// The product a × b.
Matrix4 operator*(const Matrix4& a, const Matrix4& b);
