/*
 * Copies caller values into a uniform holder, converting them to its value type, and marks the
 * holder as due when any stored value differs. Both set overloads share the `store` template.
 * update calls set and then reports whether the holder is due, so an earlier unsent change also
 * answers true. Sending is left to apply.
 */
#include "shared/vxcc/style/gl/IUniform.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

namespace opengl {

namespace {

// Floating values go through saturatingTruncate; integer values pass through unchanged.
template <typename Source>
int toInt(Source value) {
  if constexpr (std::is_floating_point_v<Source>) {
    return saturatingTruncate(value);
  } else {
    return value;
  }
}

// Writes each value converted to Target; answers whether any stored value changed.
template <typename Target, typename Source, typename Convert>
bool copyValues(void* storage, const Source* source, unsigned k, Convert convert) {
  auto* target = static_cast<Target*>(storage);
  bool changed = false;
  for (unsigned index = 0; index < k; ++index) {
    const Target value = convert(source[index]);
    // Tested with !(==) so that a NaN stored in a float slot always counts as changed, since NaN
    // never equals itself.
    if (!(target[index] == value)) {
      changed = true;
    }
    // Every value is written, even an equal one, and the loop does not stop at the first change.
    target[index] = value;
  }
  return changed;
}

}  // namespace

template <typename Source>
void IUniform::store(const Source* source, unsigned n) {
  // A negative `components` counts as 0. For example, components 4 and n 3 copy 3 values, and n 0
  // copies none.
  const unsigned k = std::min(static_cast<unsigned>(std::max(components, 0)), n);
  if (k == 0 || source == nullptr) {
    return;
  }
  bool changed = false;
  switch (valueType) {
    case GL_FLOAT:
      changed = copyValues<float>(data, source, k,
                                  [](Source value) { return static_cast<float>(value); });
      break;
    case GL_INT:
      changed = copyValues<int>(data, source, k, [](Source value) { return toInt(value); });
      break;
    case GL_BYTE:
      // The int result is narrowed modulo 256, so 300 is stored as 44.
      changed = copyValues<int8_t>(data, source, k, [](Source value) {
        return static_cast<int8_t>(toInt(value));
      });
      break;
    case kPointerValue:
      // The holder keeps the caller's array rather than a copy, so that memory must outlive the
      // next send. Every call counts as a change.
      data = const_cast<Source*>(source);
      changed = true;
      break;
    default:
      // An unknown valueType returns without touching `state`.
      return;
  }
  // Only state 0 moves. State 1 is already pending and state 2 is sent at every draw anyway.
  if (changed && state == kUpToDate) {
    state = kSendOnce;
  }
}

void IUniform::set(const float* source, unsigned n) {
  store(source, n);
}

void IUniform::set(const int* source, unsigned n) {
  store(source, n);
}

bool IUniform::update(const float* source, unsigned n) {
  set(source, n);
  return state != kUpToDate;
}

bool IUniform::update(const int* source, unsigned n) {
  set(source, n);
  return state != kUpToDate;
}

}  // namespace opengl
