#include "pictor/editor/estimation/detail_mask.h"

#include <cstdlib>
#include <utility>

#include "base/logging.h"
#include "pictor/image/buffer_util.h"
#include "pictor/pipelines/analysis/partial_haar.h"

namespace kelvra_editing_mobile {

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/filters/halide/haar_util"

bool RunPartialHaar2Levels(const buffer_t& work_image, std::vector<int16_t>* coefficients,
                           buffer_t* view) {
  const std::vector<int> sizes = {work_image.extent[0] / 2, work_image.extent[1] / 2,
                                  work_image.extent[2]};
  // Never empty: a null pointer would make the call a bounds query.
  coefficients->resize(std::max(sizes[0] * sizes[1] * sizes[2], 1));
  *view = pictor::MakeBufferT(coefficients->data(), sizes);
  // The pipeline takes a pointer to a descriptor that it may fill in; the caller's stays as it is.
  buffer_t input = work_image;
  if (pictor::pipelines::partial_haar_filter_2_levels(&input, view) != 0) {
    LOG(ERROR) << "partial_haar_filter failed.";
    return false;
  }
  return true;
}

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/algorithms/content_detection/detail_mask"

namespace {

constexpr int kCellSide = 4;  // Pixels.
constexpr int kMaxGapCells = 5;
constexpr int kMaxSpeckCells = 3;
constexpr int kMarginCells = 3;

class RegionFinder {
 public:
  RegionFinder(const DetailMask& mask, int threshold)
      : mask_(mask), threshold_(threshold), labels_(mask.cells.size(), kUnvisited) {}

  std::vector<PixelRect> Find() {
    for (int y = 0; y < mask_.height; ++y) {
      for (int x = 0; x < mask_.width; ++x) Fill(x, y);
    }
    for (Region& region : regions_) {
      if (!region.is_speck()) region.rect = WithMargin(region.rect);
    }
    std::vector<PixelRect> rects;
    for (size_t i = 0; i < regions_.size(); ++i) {
      AbsorbNeighbors(static_cast<int>(i));
      if (!regions_[i].is_speck()) rects.push_back(regions_[i].rect);
    }
    return rects;
  }

 private:
  // Any other label is the index of a region.
  static constexpr int kUnvisited = -2;
  static constexpr int kNoDetail = -1;

  struct Region {
    bool is_speck() const { return count <= kMaxSpeckCells; }

    PixelRect rect;
    int count;
  };

  struct Step {
    int x;
    int y;
    int gap_left;  // How many more cells without detail the fill may cross.
  };

  int& label(int x, int y) { return labels_[y * mask_.width + x]; }

  // Depth first. A cell is judged once, by the first way that reaches it.
  void Fill(int seed_x, int seed_y) {
    const int index = static_cast<int>(regions_.size());
    stack_ = {{seed_x, seed_y, 0}};
    while (!stack_.empty()) {
      auto [x, y, gap_left] = stack_.back();
      stack_.pop_back();
      if (x < 0 || y < 0 || x >= mask_.width || y >= mask_.height) continue;
      if (label(x, y) != kUnvisited) continue;

      if (mask_.cells[y * mask_.width + x] > threshold_) {
        if (index == static_cast<int>(regions_.size())) regions_.push_back({{x, y, x, y}, 0});
        regions_.back().rect.Include({x, y, x, y});
        ++regions_.back().count;
        label(x, y) = index;
        gap_left = kMaxGapCells;
      } else {
        label(x, y) = kNoDetail;
        if (gap_left-- == 0) continue;
      }
      stack_.insert(
          stack_.end(),
          {{x - 1, y, gap_left}, {x, y - 1, gap_left}, {x + 1, y, gap_left}, {x, y + 1, gap_left}});
    }
  }

  PixelRect WithMargin(const PixelRect& r) const {
    return {std::max(r.x0 - kMarginCells, 0), std::max(r.y0 - kMarginCells, 0),
            std::min(r.x1 + kMarginCells, mask_.width - 1),
            std::min(r.y1 + kMarginCells, mask_.height - 1)};
  }

  void AbsorbNeighbors(int index) {
    std::vector<bool> absorbed(regions_.size());
    absorbed[index] = true;
    PixelRect& rect = regions_[index].rect;
    bool found = true;
    const auto absorb = [&](int x, int y) {
      const int other = label(x, y);
      if (other == kNoDetail || absorbed[other]) return;
      absorbed[other] = found = true;
      rect.Include(regions_[other].rect);
    };
    while (std::exchange(found, false)) {
      const PixelRect border = rect;
      for (int x = border.x0; x <= border.x1; ++x) {
        absorb(x, border.y0);
        absorb(x, border.y1);
      }
      for (int y = border.y0; y <= border.y1; ++y) {
        absorb(border.x0, y);
        absorb(border.x1, y);
      }
    }
  }

  const DetailMask& mask_;
  const int threshold_;
  std::vector<int> labels_;
  std::vector<Region> regions_;
  std::vector<Step> stack_;
};

}  // namespace

bool ComputeDetailMask(const buffer_t& work_image, DetailMask* mask) {
  // A strip of fewer than 4 pixels, from a very flat or tall photo, holds no whole cell.
  if (work_image.extent[0] < kCellSide || work_image.extent[1] < kCellSide) {
    *mask = {};
    return true;
  }
  std::vector<int16_t> coefficients;
  buffer_t haar;
  if (!RunPartialHaar2Levels(work_image, &coefficients, &haar)) {
    LOG(ERROR) << "RunPartialHaar2Levels failed";
    return false;
  }
  const int width = mask->width = work_image.extent[0] / kCellSide;
  const int height = mask->height = work_image.extent[1] / kCellSide;
  mask->cells.assign(width * height, 0);
  for (int c = 0; c < work_image.extent[2]; ++c) {
    const auto size_at = [&](int x, int y) {
      return std::abs(*pictor::ElementAt<int16_t>(haar, x, y, c));
    };
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The three quadrants of differences. The sum over the channels wraps in its byte.
        mask->at(x, y) +=
            (size_at(x + width, y) + size_at(x, y + height) + size_at(x + width, y + height)) >> 4;
      }
    }
  }
  return true;
}

std::vector<PixelRect> FindDetailRegions(const DetailMask& mask, int threshold) {
  return RegionFinder(mask, threshold).Find();
}

}  // namespace kelvra_editing_mobile
