#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/style/gl/Matrix4.h"

// Which stack the matrix operations act on, with the fixed pipeline's codes.
enum MatrixMode : int {
  kMatrixModelView = 32,
  kMatrixProjection = 33,
  kMatrixTexture = 34,
};

// The model-view, projection and texture stacks of the fixed pipeline, kept by the shader
// library for a GL that has none. Every operation acts on the top of the current stack and
// raises its change flag: textureChanged for the texture stack, mvpChanged for the others.
// GL thread only.
class MatrixStack {
 public:
  MatrixStack();

  // One identity per stack, room for ten, the model-view stack current, both flags raised.
  void reset();

  void matrixMode(int mode);
  int currentMode() const { return currentMode_; }
  void loadIdentity();
  void push();
  // A stack keeps its last entry.
  void pop();
  // T = M × T.
  void multiply(const Matrix4& matrix);
  void frustum(float left, float right, float bottom, float top, float nearPlane, float farPlane);
  void ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane);
  void translate(float x, float y, float z);
  void scale2(float x, float y);
  void scale(float x, float y, float z);
  void scaleUniform(float s);
  void rotate(float degrees, float x, float y, float z);
  void rotateZ(float degrees);
  // Copies the top of the stack of that mode (32, 33 or 34) and answers the position just past
  // the 16 floats; another code copies nothing and answers the destination.
  float* getMatrix(int mode, float* destination) const;

  // The top of a stack by mode; any other code gives the model-view top.
  const Matrix4& top(int mode) const;
  std::size_t depth(int mode) const;

  bool mvpChanged() const { return mvpChanged_ != 0; }
  bool textureChanged() const { return textureChanged_ != 0; }
  void clearMvpChanged() { mvpChanged_ = 0; }
  void clearTextureChanged() { textureChanged_ = 0; }

 private:
  std::vector<Matrix4>& current();
  const std::vector<Matrix4>* stackOf(int mode) const;
  void raiseFlag();
  // T = T × R.
  void postMultiply(const Matrix4& right);

  std::vector<Matrix4> texture_;
  std::vector<Matrix4> modelView_;
  std::vector<Matrix4> projection_;
  int currentMode_ = kMatrixModelView;
  uint8_t mvpChanged_ = 1;
  uint8_t textureChanged_ = 1;
};
