/*
 * Multiplies two column-major 4 × 4 matrices: element (row, column) of the product sums a(row, k)
 * × b(k, column) over k.
 */
#include "shared/vxcc/style/gl/Matrix4.h"

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  Matrix4 product;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) {
        sum += a[k * 4 + row] * b[column * 4 + k];
      }
      product[column * 4 + row] = sum;
    }
  }
  return product;
}
