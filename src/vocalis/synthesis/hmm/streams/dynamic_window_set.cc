#include "vocalis/synthesis/hmm/streams/dynamic_window_set.h"

#include <algorithm>
#include <cmath>

#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra::hmm {

bool DynamicWindowSet::Parse(const std::string& text) {
  std::vector<DynamicWindow> windows;
  for (const std::string& line : SplitString(text, '\n')) {
    const int count = StringToInt(line);
    const std::vector<std::string> pieces = SplitString(line, ' ');
    if (count <= 0 || pieces.size() != static_cast<size_t>(count) + 1) return false;
    DynamicWindow window;
    window.left = -(count / 2);
    window.right = count / 2 - (count % 2 == 0 ? 1 : 0);
    for (int j = 1; j <= count; ++j) {
      const float coefficient = StringToFloat(pieces[j]);
      // A coefficient that is not finite would make every trajectory of its stream NaN.
      if (!std::isfinite(coefficient)) return false;
      window.coefficients.push_back(coefficient);
    }
    windows.push_back(std::move(window));
  }
  // A stream without windows would have its values split over none.
  if (windows.empty()) return false;
  windows_ = std::move(windows);
  max_left_width_ = 0;
  max_right_width_ = 0;
  for (const DynamicWindow& window : windows_) {
    max_left_width_ = std::min(max_left_width_, window.left);
    max_right_width_ = std::max(max_right_width_, window.right);
  }
  return true;
}

std::string DynamicWindowSet::ToText() const {
  std::string text;
  for (const DynamicWindow& window : windows_) {
    text += IntToString(static_cast<int>(window.coefficients.size())) + " ";
    for (float coefficient : window.coefficients) text += FloatToStringDefault(coefficient) + " ";
    text += "\n";
  }
  return text;
}

bool DynamicWindowSet::Write(tts::FileResource& file) const {
  const std::string text = ToText();
  return file.write(text.data(), 1, text.size()) == static_cast<int64_t>(text.size());
}

bool DynamicWindowSet::Equals(const DynamicWindowSet& other, float tolerance) const {
  if (size() != other.size()) return false;
  for (int i = 0; i < size(); ++i) {
    const DynamicWindow& mine = windows_[i];
    const DynamicWindow& theirs = other.windows_[i];
    // Both widths: windows of 3 and of 4 coefficients share their right width, and comparing the
    // coefficients of one over the other's left width would read outside the other.
    if (mine.left != theirs.left || mine.right != theirs.right) return false;
    for (int offset = mine.left; offset <= mine.right; ++offset) {
      if (!(std::fabs(mine.at(offset) - theirs.at(offset)) <= tolerance)) return false;
    }
  }
  return true;
}

int DynamicWindowSet::max_span() const {
  int span = 0;
  for (const DynamicWindow& window : windows_) span = std::max(span, window.right - window.left);
  return span;
}

}  // namespace speech::fenra::hmm
