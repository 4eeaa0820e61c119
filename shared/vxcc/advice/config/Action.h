#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

// The change a word rule makes to a placeholder's value.

// An action word the rules do not know: the word stays.
struct DummyAction {
  void apply(std::string& /*word*/) const {}
};

// The word becomes the text.
struct ReplaceAction {
  std::string text;
  void apply(std::string& word) const { word = text; }
};

// The text follows the word directly.
struct SuffixAction {
  std::string text;
  void apply(std::string& word) const { word += text; }
};

// The text comes directly before the word.
struct PrefixAction {
  std::string text;
  void apply(std::string& word) const { word.insert(0, text); }
};

// The text follows the word after one blank.
struct AppendAction {
  std::string text;
  void apply(std::string& word) const {
    word += ' ';
    word += text;
  }
};

// The text comes before the word, one blank between them.
struct PrependAction {
  std::string text;
  void apply(std::string& word) const { word.insert(0, text + ' '); }
};

// Any of the actions above as a value: copies clone the action they hold.
class Action {
 public:
  template <typename Change>
  requires(!std::is_same_v<std::decay_t<Change>, Action>) explicit Action(Change change)
      : self_(std::make_unique<model<Change>>(std::move(change))) {}
  Action(const Action& other) : self_(other.self_->clone()) {}
  Action& operator=(const Action& other) {
    self_ = other.self_->clone();
    return *this;
  }
  ~Action() = default;

  void apply(std::string& word) const { self_->apply(word); }

 private:
  struct concept_t {
    virtual ~concept_t() = default;
    virtual std::unique_ptr<concept_t> clone() const = 0;
    virtual void apply(std::string& word) const = 0;
  };
  template <typename Change>
  struct model final : concept_t {
    explicit model(Change held) : change(std::move(held)) {}
    std::unique_ptr<concept_t> clone() const override { return std::make_unique<model>(*this); }
    void apply(std::string& word) const override { change.apply(word); }
    Change change;
  };

  std::unique_ptr<concept_t> self_;
};
