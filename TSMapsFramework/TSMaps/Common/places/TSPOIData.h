#pragma once

#include <memory>
#include <utility>

// The main category and icon texture of one place category.
class TSPOIData {
 public:
  int mainCategory() const { return mainCategory_; }
  void setMainCategory(int value) { mainCategory_ = value; }
  int textureID() const { return textureID_; }
  void setTextureID(int value) { textureID_ = value; }

 private:
  int mainCategory_ = 0;
  int textureID_ = 0;
};
