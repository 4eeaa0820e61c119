#pragma once

#include <ostream>
#include <string>

// Draws an installation's progress and stage: on a terminal one line redrawn in place,
// only when the whole percent or the stage changes; elsewhere one line per 10 % step and
// per stage.
class ProgressBar {
 public:
  ProgressBar(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

  void setProgress(float progress);
  void setLabel(const std::string& label);
  // Ends a redrawn line.
  void finish();

 private:
  void draw();

  std::ostream& out_;
  bool terminal_;
  int percent_ = -1;
  int lastStep_ = -1;
  std::string label_;
  bool drawn_ = false;
};
