#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The test of a word rule on a placeholder's value. Conditions compare bytes; the
// character-class checks of the first and last character ignore ASCII letter case.

// The texts of a condition, each shared by the rules that read it and never changed. In
// class mode they are, one after the other, one set of characters (the class text).
using ConditionItems = std::vector<std::shared_ptr<const std::string>>;

// A condition word the rules do not know: never holds.
struct DummyCondition {
  bool check(std::string_view /*word*/) const { return false; }
};

// The word is one of the items; in class mode it is the class text.
struct EqualsCondition {
  ConditionItems items;
  bool classMode = false;
  bool check(std::string_view word) const;
};

// One item occurs in the word (an empty item always does); in class mode one character of
// the word is in the set, its case significant.
struct ContainsCondition {
  ConditionItems items;
  bool classMode = false;
  bool check(std::string_view word) const;
};

// The word begins with a non-empty item; in class mode its first character is in the set.
struct StartsWithCondition {
  ConditionItems items;
  bool classMode = false;
  bool check(std::string_view word) const;
};

// The word ends with a non-empty item; in class mode its last character is in the set.
struct EndsWithCondition {
  ConditionItems items;
  bool classMode = false;
  bool check(std::string_view word) const;
};

// Any of the conditions above as a value: copies clone the condition they hold.
class GeneralCondition {
 public:
  template <typename Condition>
  requires(!std::is_same_v<std::decay_t<Condition>, GeneralCondition>) explicit GeneralCondition(
      Condition condition)
      : self_(std::make_unique<model<Condition>>(std::move(condition))) {}
  GeneralCondition(const GeneralCondition& other) : self_(other.self_->clone()) {}
  GeneralCondition& operator=(const GeneralCondition& other) {
    self_ = other.self_->clone();
    return *this;
  }
  ~GeneralCondition() = default;

  bool check(std::string_view word) const { return self_->check(word); }

 private:
  struct concept_t {
    virtual ~concept_t() = default;
    virtual std::unique_ptr<concept_t> clone() const = 0;
    virtual bool check(std::string_view word) const = 0;
  };
  template <typename Condition>
  struct model final : concept_t {
    explicit model(Condition held) : condition(std::move(held)) {}
    std::unique_ptr<concept_t> clone() const override { return std::make_unique<model>(*this); }
    bool check(std::string_view word) const override { return condition.check(word); }
    Condition condition;
  };

  std::unique_ptr<concept_t> self_;
};
