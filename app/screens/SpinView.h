/*
 * Declares the busy overlay view. Callers build it with a frame, then call
 * startSpinningWithMessage and stopSpinning in pairs. The accessors expose its spinner, its label
 * and the last message it was started with.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/toolkit/ActivityIndicatorView.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/View.h"

// A busy indicator with a message; hidden until started.
class SpinView : public platform::View {
 public:
  explicit SpinView(const platform::Rect& frame);
  const char* className() const override { return "SpinView"; }

  void startSpinningWithMessage(const std::string& message);
  void stopSpinning();

  const std::shared_ptr<platform::ActivityIndicatorView>& spinner() const { return spinner_; }
  const std::shared_ptr<platform::Label>& label() const { return label_; }
  // This is the message last passed to startSpinningWithMessage; stopping clears only the label.
  const std::string& message() const { return message_; }

 private:
  std::shared_ptr<platform::ActivityIndicatorView> spinner_;
  std::shared_ptr<platform::Label> label_;
  std::string message_;
};
