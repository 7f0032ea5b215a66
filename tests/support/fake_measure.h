// A text measurer without fonts: every character is size / 2 wide, rows are size tall.
#pragma once
#include "text/rich_text.h"

namespace korva::test {

class HalfSizeMeasure final : public TextMeasure {
 public:
  void select(const RunStyle& style) override { size_ = style.size; }
  float line_height() const override { return size_; }
  float advance(char32_t) const override { return size_ / 2; }

 private:
  float size_ = 0;
};

}  // namespace korva::test
