/*
 * Maps points between object space and window coordinates through column-major 4x4 model-view and
 * projection matrices. projectToScreen applies model-view then projection, divides by w and scales
 * into the viewport. unprojectFromScreen inverts projection × model-view and runs the same steps
 * backward. projectedSegmentExtent projects both ends of a segment and measures their spread in
 * the window.
 */
#include "shared/vxcc/base/projection/Projection.h"

#include <cmath>
#include <utility>

namespace {

// out = m x v for a column-major 4x4 matrix.
void transform(const float m[16], const float v[4], float out[4]) {
  for (int row = 0; row < 4; ++row) {
    // In a column-major matrix, element (row, column) sits at index 4 * column + row.
    out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
  }
}

// out = a x b, all column-major.
void multiply(const float a[16], const float b[16], float out[16]) {
  for (int column = 0; column < 4; ++column) {
    // Each column of the product is a applied to the matching column of b.
    transform(a, b + 4 * column, out + 4 * column);
  }
}

// Gauss-Jordan elimination with partial pivoting; false when a pivot is 0 (a
// singular matrix).
bool invert(const float m[16], float inverse[16]) {
  float work[4][8];
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      // Lays out the augmented matrix [M | I] row by row, transposing from column-major.
      work[row][column] = m[4 * column + row];
      work[row][4 + column] = row == column ? 1.0f : 0.0f;
    }
  }
  for (int pivotColumn = 0; pivotColumn < 4; ++pivotColumn) {
    int pivotRow = pivotColumn;
    for (int row = pivotColumn + 1; row < 4; ++row) {
      // Partial pivoting picks the largest magnitude in the column to limit the growth of rounding
      // errors.
      if (std::fabs(work[row][pivotColumn]) > std::fabs(work[pivotRow][pivotColumn])) {
        pivotRow = row;
      }
    }
    // Only an exact zero pivot is rejected; a nearly singular matrix still inverts.
    if (work[pivotRow][pivotColumn] == 0.0f) {
      return false;
    }
    std::swap(work[pivotRow], work[pivotColumn]);
    const float pivot = work[pivotColumn][pivotColumn];
    for (float& value : work[pivotColumn]) {
      value /= pivot;
    }
    // Once the pivot row is scaled to 1, its column is cleared in every other row. When all four
    // columns are done, the right half holds the inverse.
    for (int row = 0; row < 4; ++row) {
      if (row == pivotColumn) {
        continue;
      }
      const float factor = work[row][pivotColumn];
      for (int column = 0; column < 8; ++column) {
        work[row][column] -= factor * work[pivotColumn][column];
      }
    }
  }
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      inverse[4 * column + row] = work[row][4 + column];
    }
  }
  return true;
}

}  // namespace

bool projectToScreen(const float object[3], const float modelView[16], const float projection[16],
                     const int viewport[4], float window[3]) {
  const float point[4] = {object[0], object[1], object[2], 1.0f};
  float eye[4];
  float clip[4];
  transform(modelView, point, eye);
  transform(projection, eye, clip);
  if (clip[3] == 0.0f) {
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    // Normalised coordinates in [-1, 1] become [0, 1]. For example, x/w = 0 lands at viewport[0] +
    // viewport[2] / 2.
    clip[i] = clip[i] / clip[3] * 0.5f + 0.5f;
  }
  window[0] = clip[0] * static_cast<float>(viewport[2]) + static_cast<float>(viewport[0]);
  window[1] = clip[1] * static_cast<float>(viewport[3]) + static_cast<float>(viewport[1]);
  window[2] = clip[2];
  return true;
}

bool unprojectFromScreen(const float window[3], const float modelView[16],
                         const float projection[16], const int viewport[4], float object[3]) {
  // A viewport without area has no window coordinates to map back.
  if (viewport[2] == 0 || viewport[3] == 0) {
    return false;
  }
  float combined[16];
  float inverse[16];
  multiply(projection, modelView, combined);
  if (!invert(combined, inverse)) {
    return false;
  }
  // Converts window coordinates back to normalised device coordinates, reversing projectToScreen's
  // mapping.
  const float normalised[4] = {
      (window[0] - static_cast<float>(viewport[0])) / static_cast<float>(viewport[2]) * 2.0f - 1.0f,
      (window[1] - static_cast<float>(viewport[1])) / static_cast<float>(viewport[3]) * 2.0f - 1.0f,
      window[2] * 2.0f - 1.0f, 1.0f};
  float result[4];
  transform(inverse, normalised, result);
  if (result[3] == 0.0f) {
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    object[i] = result[i] / result[3];
  }
  return true;
}

bool projectedSegmentExtent(const float modelView[16], const float projection[16],
                            const int viewport[4], const float a[3], const float b[3], float margin,
                            float& dx, float& dy) {
  float windowA[3];
  float windowB[3];
  if (!projectToScreen(a, modelView, projection, viewport, windowA) ||
      !projectToScreen(b, modelView, projection, viewport, windowB)) {
    return false;
  }
  // Both ends must project and lie within the box from viewport[0], viewport[1] to viewport[2],
  // viewport[3], widened by margin on every side.
  const float left = static_cast<float>(viewport[0]) - margin;
  const float top = static_cast<float>(viewport[1]) - margin;
  const float right = static_cast<float>(viewport[2]) + margin;
  const float bottom = static_cast<float>(viewport[3]) + margin;
  for (const float* window : {windowA, windowB}) {
    if (window[0] < left || window[0] > right || window[1] < top || window[1] > bottom) {
      return false;
    }
  }
  // For example, ends at (10, 20) and (40, 60) give dx = 30 and dy = 40.
  dx = std::fabs(windowB[0] - windowA[0]);
  dy = std::fabs(windowB[1] - windowA[1]);
  return true;
}
