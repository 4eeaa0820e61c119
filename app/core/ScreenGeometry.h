/*
 * Declares the bar heights and the layout helpers built on them. Sizes and positions are in points
 * and come from the screen's bounds, with each bar's height taken off only when its flag is set.
 */
#pragma once

#include "platform/ui/Device.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"

// Fixed bar heights the screens lay themselves out with, in points.
inline constexpr double kStatusBarHeight = 20;
inline constexpr double kNavigationBarHeight = 44;
inline constexpr double kTabBarHeight = 49;

// The screen's size less the heights of the bars that are flagged.
platform::Size sizeForContentMinusStatusBar(const platform::Screen& screen, bool statusBar,
                                            bool navigationBar, bool tabBar);
platform::Rect boundsForContentMinusStatusBar(const platform::Screen& screen, bool statusBar,
                                              bool navigationBar, bool tabBar);
// A full-width frame starting below the status bar.
platform::Rect frameForContentWithStatusBar(const platform::Screen& screen);
platform::Point onscreenPointForTabBarMinusStatusBar(const platform::Screen& screen,
                                                     bool statusBar);
platform::Point offscreenPointForTabBar(const platform::Screen& screen);
bool screenIs40InchOrMore(const platform::Screen& screen);
bool screenIs47InchOrMore(const platform::Screen& screen);

// True when the system's major version is greater than 7.
bool runsiOS8OrGreater(const platform::Device& device);
