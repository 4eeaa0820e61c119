#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/speech/SpeechSynthesizerDelegate.h"
#include "platform/speech/SpeechUtterance.h"

// Records what a speech synthesizer reports ("start", "finish", "pause", "continue",
// "cancel"), with the utterance, and lets a test wait for a report. `Base` is the delegate
// class the recorder stands in for.
template <class Base>
class SpeechReports : public Base {
 public:
  struct Report {
    std::string kind;
    std::shared_ptr<platform::SpeechUtterance> utterance;
  };

  void speechSynthesizerDidStart(const std::shared_ptr<platform::SpeechUtterance>& u) override {
    record("start", u);
  }
  void speechSynthesizerDidFinish(const std::shared_ptr<platform::SpeechUtterance>& u) override {
    record("finish", u);
  }
  void speechSynthesizerDidPause(const std::shared_ptr<platform::SpeechUtterance>& u) override {
    record("pause", u);
  }
  void speechSynthesizerDidContinue(
      const std::shared_ptr<platform::SpeechUtterance>& u) override {
    record("continue", u);
  }
  void speechSynthesizerDidCancel(const std::shared_ptr<platform::SpeechUtterance>& u) override {
    record("cancel", u);
  }

  // Waits (up to 30 s) until `count` reports of the kind have come; answers whether they did.
  bool waitFor(const std::string& kind, std::size_t count = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return countLocked(kind) >= count; });
  }

  std::vector<Report> reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }

  std::vector<std::string> kinds() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> kinds;
    for (const Report& report : reports_) {
      kinds.push_back(report.kind);
    }
    return kinds;
  }

 protected:
  void record(const std::string& kind, const std::shared_ptr<platform::SpeechUtterance>& u) {
    {
      std::lock_guard lock(mutex_);
      reports_.push_back({kind, u});
    }
    changed_.notify_all();
  }

 private:
  std::size_t countLocked(const std::string& kind) const {
    std::size_t count = 0;
    for (const Report& report : reports_) {
      count += report.kind == kind ? 1 : 0;
    }
    return count;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Report> reports_;
};
