#pragma once

// The easing curves of key-frame animations and the view smoother: a fraction of the way
// (0..1) becomes the eased fraction. Kind 0, and any kind outside 1..18, is linear.
enum EasingKind : int {
  kEaseLinear = 0,
  kEaseInQuad = 1,
  kEaseOutQuad = 2,
  kEaseInOutQuad = 3,
  kEaseInCubic = 4,
  kEaseOutCubic = 5,
  kEaseInOutCubic = 6,
  kEaseInQuart = 7,
  kEaseOutQuart = 8,
  kEaseInOutQuart = 9,
  kEaseInQuint = 10,
  kEaseOutQuint = 11,
  kEaseInOutQuint = 12,
  kEaseInSine = 13,
  kEaseOutSine = 14,
  kEaseInOutSine = 15,
  kEaseInExpo = 16,
  kEaseOutExpo = 17,
  kEaseInOutExpo = 18,
};

inline constexpr int kEasingKindCount = 19;

double ease(int kind, double t);
