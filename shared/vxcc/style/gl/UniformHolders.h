#pragma once

#include <GLES2/gl2.h>

#include "shared/vxcc/style/gl/IUniform.h"

namespace opengl::detail {

// Holders that keep the value themselves.
template <typename T>
class Uniform final : public IUniform {
 public:
  Uniform();
  void apply() override;

 private:
  T value_{};
};

template <typename T, int N>
class UniformA final : public IUniform {
 public:
  UniformA() : IUniform(N, GL_FLOAT) { data = values_; }
  void apply() override;

 private:
  T values_[N] = {};
};

// Holders that read the value from memory owned elsewhere, which must stay valid until the
// next draw that sends it.
template <typename T, int N>
class UniformP final : public IUniform {
 public:
  UniformP(const T* source, int elements) : IUniform(1, kPointerValue) {
    data = const_cast<T*>(source);
    count = elements;
  }
  void apply() override;
};

template <typename T, int N>
class UniformMatrixP final : public IUniform {
 public:
  UniformMatrixP(const T* source, int elements) : IUniform(1, kPointerValue) {
    data = const_cast<T*>(source);
    count = elements;
  }
  void apply() override;

 private:
  GLboolean transpose_ = GL_FALSE;
};

template <>
inline Uniform<float>::Uniform() : IUniform(1, GL_FLOAT) {
  data = &value_;
}

template <>
inline Uniform<int>::Uniform() : IUniform(1, GL_INT) {
  data = &value_;
}

// The glUniform call of each holder the programs use.
template <>
void Uniform<float>::apply();
template <>
void Uniform<int>::apply();
template <>
void UniformA<float, 2>::apply();
template <>
void UniformA<float, 3>::apply();
template <>
void UniformA<float, 4>::apply();
template <>
void UniformP<float, 1>::apply();
template <>
void UniformP<unsigned char, 1>::apply();
template <>
void UniformP<float, 4>::apply();
template <>
void UniformMatrixP<float, 4>::apply();

}  // namespace opengl::detail
