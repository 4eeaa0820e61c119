/*
 * Emulates the fixed-pipeline matrix stacks with three vectors of Matrix4, none ever empty, and a
 * current mode that selects which one operations change. Each mutator edits the back element in
 * place: through multiply (M × T), through postMultiply (T × R), or directly for translate and
 * scale. It then raises the texture flag or the model-view/projection flag so drawing code knows
 * to resend. getMatrix, top and depth read any stack by its mode code without changing the current
 * mode.
 */
#include "shared/vxcc/style/gl/MatrixStack.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace {

// Capacity reserved up front, so pushes up to ten entries do not reallocate.
constexpr std::size_t kReservedDepth = 10;
constexpr double kPi = 3.141592653589793;

float radians(float degrees) {
  return static_cast<float>(degrees * kPi / 180.0);
}

// Leaves exactly one identity, so back() is valid on every stack from construction on.
void resetStack(std::vector<Matrix4>& stack) {
  stack.clear();
  stack.reserve(kReservedDepth);
  stack.push_back(Matrix4::identity());
}

}  // namespace

MatrixStack::MatrixStack() {
  reset();
}

void MatrixStack::reset() {
  resetStack(texture_);
  resetStack(modelView_);
  resetStack(projection_);
  currentMode_ = kMatrixModelView;
  mvpChanged_ = 1;
  textureChanged_ = 1;
}

void MatrixStack::matrixMode(int mode) {
  // Unknown codes are ignored and the previous mode stays.
  if (stackOf(mode) != nullptr) {
    currentMode_ = mode;
  }
}

// currentMode_ only ever holds a code that matrixMode accepted; the default branch serves
// model-view.
std::vector<Matrix4>& MatrixStack::current() {
  switch (currentMode_) {
    case kMatrixTexture:
      return texture_;
    case kMatrixProjection:
      return projection_;
    default:
      return modelView_;
  }
}

const std::vector<Matrix4>* MatrixStack::stackOf(int mode) const {
  switch (mode) {
    case kMatrixModelView:
      return &modelView_;
    case kMatrixProjection:
      return &projection_;
    case kMatrixTexture:
      return &texture_;
    default:
      return nullptr;
  }
}

// Projection and model-view changes both raise mvpChanged_.
void MatrixStack::raiseFlag() {
  if (currentMode_ == kMatrixTexture) {
    textureChanged_ = 1;
  } else {
    mvpChanged_ = 1;
  }
}

void MatrixStack::loadIdentity() {
  current().back() = Matrix4::identity();
  raiseFlag();
}

void MatrixStack::push() {
  std::vector<Matrix4>& stack = current();
  // Copied to a local before push_back, because a reallocation would invalidate a reference to
  // back().
  const Matrix4 top = stack.back();
  stack.push_back(top);
  raiseFlag();
}

void MatrixStack::pop() {
  std::vector<Matrix4>& stack = current();
  // In release builds the assert is gone, and the size check keeps the last entry. The flag is
  // raised even when nothing was popped.
  assert(stack.size() > 1 && "pop would empty a matrix stack");
  if (stack.size() > 1) {
    stack.pop_back();
  }
  raiseFlag();
}

void MatrixStack::multiply(const Matrix4& matrix) {
  Matrix4& top = current().back();
  // The argument goes on the left, so it acts after the existing transform. After loadIdentity the
  // top simply becomes `matrix`.
  const Matrix4 product = matrix * top;
  top = product;
  raiseFlag();
}

void MatrixStack::postMultiply(const Matrix4& right) {
  Matrix4& top = current().back();
  // Right-hand product: `right` acts on coordinates before the existing transform.
  const Matrix4 product = top * right;
  top = product;
  raiseFlag();
}

void MatrixStack::frustum(float left, float right, float bottom, float top, float nearPlane,
                          float farPlane) {
  Matrix4 perspective;
  // Perspective layout: elements 8 and 9 carry the off-centre terms, and 11 = -1 moves -z into w.
  // Left and right, bottom and top, and near and far must differ, or a division by zero follows.
  // The result is applied on the left through multiply.
  perspective[0] = 2.0f * nearPlane / (right - left);
  perspective[5] = 2.0f * nearPlane / (top - bottom);
  perspective[8] = (right + left) / (right - left);
  perspective[9] = (top + bottom) / (top - bottom);
  perspective[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
  perspective[11] = -1.0f;
  perspective[14] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
  multiply(perspective);
}

void MatrixStack::ortho(float left, float right, float bottom, float top, float nearPlane,
                        float farPlane) {
  Matrix4 orthographic;
  // Scales go in elements 0, 5 and 10 and translations in 12–14. Like frustum, the result is
  // applied on the left through multiply.
  orthographic[0] = 2.0f / (right - left);
  orthographic[5] = 2.0f / (top - bottom);
  orthographic[10] = -2.0f / (farPlane - nearPlane);
  orthographic[12] = -(right + left) / (right - left);
  orthographic[13] = -(top + bottom) / (top - bottom);
  orthographic[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
  orthographic[15] = 1.0f;
  multiply(orthographic);
}

void MatrixStack::translate(float x, float y, float z) {
  Matrix4& top = current().back();
  for (int row = 0; row < 4; ++row) {
    // Adds x·column0 + y·column1 + z·column2 to column 3, which equals T × translation(x, y, z).
    // On an identity top, translate(2, 3, 0) sets elements 12 and 13 to 2 and 3.
    top[12 + row] += x * top[row] + y * top[4 + row] + z * top[8 + row];
  }
  raiseFlag();
}

void MatrixStack::scale2(float x, float y) {
  Matrix4& top = current().back();
  // Scaling columns 0 and 1 equals T × diag(x, y, 1, 1); column 2 is untouched.
  for (int row = 0; row < 4; ++row) {
    top[row] *= x;
    top[4 + row] *= y;
  }
  raiseFlag();
}

void MatrixStack::scale(float x, float y, float z) {
  Matrix4& top = current().back();
  for (int row = 0; row < 4; ++row) {
    top[row] *= x;
    top[4 + row] *= y;
    top[8 + row] *= z;
  }
  raiseFlag();
}

void MatrixStack::scaleUniform(float s) {
  scale(s, s, s);
}

void MatrixStack::rotate(float degrees, float x, float y, float z) {
  const float angle = radians(degrees);
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float length = std::sqrt(x * x + y * y + z * z);
  // Normalises the axis unless it is already unit length. A zero axis stays zero, and R then
  // reduces to c on the first three diagonal elements, a scale by cos(angle).
  if (length != 0.0f && length != 1.0f) {
    x /= length;
    y /= length;
    z /= length;
  }
  const float k = 1.0f - c;
  Matrix4 rotation;
  // Rows of R written into column-major storage.
  rotation[0] = x * x * k + c;
  rotation[4] = x * y * k - z * s;
  rotation[8] = x * z * k + y * s;
  rotation[1] = x * y * k + z * s;
  rotation[5] = y * y * k + c;
  rotation[9] = y * z * k - x * s;
  rotation[2] = x * z * k - y * s;
  rotation[6] = y * z * k + x * s;
  rotation[10] = z * z * k + c;
  // Elements 3, 7, 11 and 12–14 stay 0 from the default Matrix4, so R is a pure rotation applied
  // on the right.
  rotation[15] = 1.0f;
  postMultiply(rotation);
}

void MatrixStack::rotateZ(float degrees) {
  const float angle = radians(degrees);
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // Starts from identity so z and w are kept. At 90 degrees, c ≈ 0 and s = 1, so x maps onto y.
  Matrix4 rotation = Matrix4::identity();
  rotation[0] = c;
  rotation[1] = s;
  rotation[4] = -s;
  rotation[5] = c;
  postMultiply(rotation);
}

float* MatrixStack::getMatrix(int mode, float* destination) const {
  const std::vector<Matrix4>* stack = stackOf(mode);
  // The assert catches other codes in debug builds; release builds copy nothing.
  assert(stack != nullptr && "getMatrix takes the codes 32, 33 and 34");
  if (stack == nullptr) {
    return destination;
  }
  // Copies 16 floats in column-major order. The returned pointer lets callers pack several
  // matrices one after another.
  std::memcpy(destination, stack->back().data(), sizeof(float) * 16);
  return destination + 16;
}

const Matrix4& MatrixStack::top(int mode) const {
  const std::vector<Matrix4>* stack = stackOf(mode);
  // Unknown codes fall back to the model-view top instead of failing.
  return stack != nullptr ? stack->back() : modelView_.back();
}

std::size_t MatrixStack::depth(int mode) const {
  const std::vector<Matrix4>* stack = stackOf(mode);
  // 0 for an unknown code; a valid stack always answers at least 1.
  return stack != nullptr ? stack->size() : 0;
}
