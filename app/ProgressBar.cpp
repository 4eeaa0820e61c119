/*
 * Draws a 20-character bar in which the share of '#' follows the whole percent clamped to 0–100.
 * Every change of percent or non-empty label redraws on a terminal; elsewhere a new line is
 * printed only for a new tens step or a new label.
 */
#include "app/ProgressBar.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 20;

}  // namespace

void ProgressBar::setProgress(float progress) {
  const int percent = static_cast<int>(std::floor(std::clamp(progress, 0.0f, 1.0f) * 100.0f));
  if (percent == percent_) {
    return;
  }
  percent_ = percent;
  if (terminal_ || percent / 10 != lastStep_) {
    draw();
  }
}

void ProgressBar::setLabel(const std::string& label) {
  if (label.empty() || label == label_) {
    return;
  }
  label_ = label;
  draw();
}

void ProgressBar::draw() {
  const int percent = std::max(percent_, 0);
  lastStep_ = percent / 10;
  // For example, 37 % gives 37 * 20 / 100 = 7 '#' and 13 '.'.
  const int filled = percent * kWidth / 100;
  const std::string line = "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') +
                           "] " + std::to_string(percent) + "%  " + label_;
  if (terminal_) {
    // Blanks clear what a longer earlier line left.
    out_ << '\r' << line << "          " << std::flush;
  } else {
    out_ << line << '\n';
  }
  drawn_ = true;
}

void ProgressBar::finish() {
  if (terminal_ && drawn_) {
    out_ << '\n';
  }
  drawn_ = false;
}
