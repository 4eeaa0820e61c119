#pragma once

#include <string>

namespace opengl {

// One uniform of a built-in program: its name and location, where its value is read from, and
// whether the value still has to be sent. `set` only stores; the shader library's prepareDraw
// sends what is due right before a draw call. GL thread only.
class IUniform {
 public:
  // state: 0 up to date, 1 send at the next draw, 2 send at every draw.
  static constexpr int kUpToDate = 0;
  static constexpr int kSendOnce = 1;
  static constexpr int kSendAlways = 2;
  // valueType of holders that read the caller's memory instead of storing values.
  static constexpr int kPointerValue = -1;

  virtual ~IUniform() = default;
  IUniform(const IUniform&) = delete;
  IUniform& operator=(const IUniform&) = delete;

  // Issues the glUniform call for the current program; leaves `state` alone. Nothing while
  // there is no value to read.
  virtual void apply() = 0;

  // Takes min(components, n) values from `source`: stored by valueType, or, in a pointer
  // holder, `data` becomes `source` itself. A change moves state 0 to 1; states 1 and 2 stay.
  void set(const float* source, unsigned n);
  void set(const int* source, unsigned n);
  // set, then whether the holder is due to be sent (an earlier unsent change counts).
  bool update(const float* source, unsigned n);
  bool update(const int* source, unsigned n);

  int state = kSendOnce;
  std::string name;
  int location = -1;
  // Array elements passed to the array forms of glUniform.
  int count = 1;
  // The holder's own storage, or the caller's memory for pointer holders (may be null).
  void* data = nullptr;
  int components = 1;
  int valueType = kPointerValue;

 protected:
  IUniform(int componentCount, int type) : components(componentCount), valueType(type) {}

 private:
  template <typename Source>
  void store(const Source* source, unsigned n);
};

}  // namespace opengl
