/*
 * Each specialization sends its holder's value with the matching glUniform call. The pointer
 * holders make no call while their source is null, so the program keeps the value it last
 * received.
 */
#include "shared/vxcc/style/gl/UniformHolders.h"

namespace opengl::detail {

template <>
void Uniform<float>::apply() {
  glUniform1f(location, value_);
}

template <>
void Uniform<int>::apply() {
  glUniform1i(location, value_);
}

template <>
void UniformA<float, 2>::apply() {
  glUniform2fv(location, count, values_);
}

template <>
void UniformA<float, 3>::apply() {
  glUniform3fv(location, count, values_);
}

template <>
void UniformA<float, 4>::apply() {
  glUniform4fv(location, count, values_);
}

template <>
void UniformP<float, 1>::apply() {
  if (data != nullptr) {
    glUniform1fv(location, count, static_cast<const float*>(data));
  }
}

template <>
void UniformP<unsigned char, 1>::apply() {
  if (data != nullptr) {
    // An unsigned char source is sent as a single integer read through the pointer, so count plays
    // no part here.
    glUniform1i(location, *static_cast<const unsigned char*>(data));
  }
}

template <>
void UniformP<float, 4>::apply() {
  if (data != nullptr) {
    glUniform4fv(location, count, static_cast<const float*>(data));
  }
}

template <>
void UniformMatrixP<float, 4>::apply() {
  if (data != nullptr) {
    glUniformMatrix4fv(location, count, transpose_, static_cast<const float*>(data));
  }
}

}  // namespace opengl::detail
