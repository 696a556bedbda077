#include "pictor/export/gif/median_cut.h"

#include <algorithm>

namespace kelvra_editing_util_encoding_gif {
namespace {

constexpr Cell kLastCell = {CellsAlong(kRed) - 1, CellsAlong(kGreen) - 1, CellsAlong(kBlue) - 1};

struct Box {
  int ScaledExtent(Axis axis) const {
    return (last[axis] - first[axis]) * (kAxisWeight[axis] << kCellShift[axis]);
  }

  Cell first;
  Cell last;
  int occupied_cells = 0;
  int volume = 0;  // The square of the scaled diagonal.
};

// The smallest box around the occupied cells between `first` and `last`.
Box TightBox(const CellTable& histogram, const Cell& first, const Cell& last) {
  Box box{last, first};
  ForEachCell(first, last, [&](const Cell& cell) {
    if (histogram[cell] == 0) return;
    ++box.occupied_cells;
    for (const Axis axis : kAxes) {
      box.first[axis] = std::min(box.first[axis], cell[axis]);
      box.last[axis] = std::max(box.last[axis], cell[axis]);
    }
  });
  for (const Axis axis : kAxes) box.volume += box.ScaledExtent(axis) * box.ScaledExtent(axis);
  return box;
}

// The first box of more than one cell for which the measure is largest, or null.
Box* LargestBy(int Box::*measure, std::vector<Box>& boxes) {
  Box* largest = nullptr;
  for (Box& box : boxes) {
    if (box.volume > 0 && (largest == nullptr || box.*measure > largest->*measure)) largest = &box;
  }
  return largest;
}

// Halves the box along its longest axis: it keeps the lower half, and the upper one is returned.
Box Split(const CellTable& histogram, Box* box) {
  Axis longest = kGreen;
  for (const Axis axis : {kRed, kBlue}) {
    if (box->ScaledExtent(axis) > box->ScaledExtent(longest)) longest = axis;
  }
  Cell lower_last = box->last;
  Cell upper_first = box->first;
  lower_last[longest] = (box->first[longest] + box->last[longest]) / 2;
  upper_first[longest] = lower_last[longest] + 1;
  const Box upper = TightBox(histogram, upper_first, box->last);
  *box = TightBox(histogram, box->first, lower_last);
  return upper;
}

// Repeating the top bits lets the outermost cells give pure black and white.
int CellLevel(const Cell& cell, Axis axis) {
  return cell[axis] << kCellShift[axis] | cell[axis] >> (8 - 2 * kCellShift[axis]);
}

Color MeanColor(const CellTable& histogram, const Box& box) {
  int64_t total = 0;
  int64_t sums[3] = {};
  ForEachCell(box.first, box.last, [&](const Cell& cell) {
    total += histogram[cell];
    for (const Axis axis : kAxes) sums[axis] += histogram[cell] * CellLevel(cell, axis);
  });
  Color mean;
  for (const Axis axis : kAxes) mean[axis] = (sums[axis] + total / 2) / total;
  return mean;
}

}  // namespace

Palette ChoosePalette(const CellTable& histogram, int color_count) {
  std::vector<Box> boxes = {TightBox(histogram, Cell{}, kLastCell)};
  if (boxes[0].occupied_cells == 0) return {Color{}};

  while (boxes.size() < color_count) {
    // The first half of the colours goes where many are, the rest where they lie far apart.
    const bool by_population = 2 * boxes.size() <= color_count;
    Box* chosen = LargestBy(by_population ? &Box::occupied_cells : &Box::volume, boxes);
    if (chosen == nullptr) break;
    boxes.push_back(Split(histogram, chosen));
  }

  Palette palette;
  for (const Box& box : boxes) palette.push_back(MeanColor(histogram, box));
  return palette;
}

}  // namespace kelvra_editing_util_encoding_gif
