#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

enum class TableViewCellSelectionStyle { None, Gray };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, Checkmark };

// A row of a table: a content view (with a text label) and an accessory at the right.
// Highlighted or selected, a cell of the grey style shows a grey background. While its
// table edits, an editable cell shows the delete control at its left; the table may show
// a delete confirmation button at its right.
class TableViewCell : public View {
 public:
  static constexpr double kEditingIndent = 38;

  explicit TableViewCell(std::string reuseIdentifier = {});
  const char* className() const override { return "TableViewCell"; }

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
  // Called before the table hands the cell out again.
  virtual void prepareForReuse();

  View& contentView() { return *contentView_; }
  const std::shared_ptr<View>& contentViewHandle() const { return contentView_; }
  Label& textLabel() { return *textLabel_; }

  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);
  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style);

  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted, bool animated = false);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected, bool animated = false);

  // Set by the table.
  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool showsDeleteControl, std::function<void()> onDeleteControl);
  void showDeleteConfirmation(const std::string& title, std::function<void()> onConfirm);
  void hideDeleteConfirmation();
  // The confirmation button while one shows.
  std::shared_ptr<Button> deleteConfirmationButton() const { return confirmation_; }
  std::shared_ptr<Button> deleteControl() const { return deleteControl_; }

  // Set by the table: whether the line under the row shows.
  void setShowsSeparator(bool shows);

  void draw(cairo_t* cr, const Rect& bounds) override;

 protected:
  void layoutSubviews() override;

 private:
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<View> accessoryView_;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Gray;
  bool highlighted_ = false;
  bool selected_ = false;
  bool editing_ = false;
  bool showsSeparator_ = true;
  std::shared_ptr<Button> deleteControl_;
  std::shared_ptr<Button> confirmation_;
};

}  // namespace platform
