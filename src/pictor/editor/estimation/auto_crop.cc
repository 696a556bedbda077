#include "pictor/editor/estimation/auto_crop.h"

#include <cstdlib>
#include <utility>

#include "base/logging.h"
#include "pictor/image/buffer_util.h"
#include "pictor/image/pixel_bytes.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/algorithms/content_detection/auto_crop"

namespace kelvra_editing_mobile {
namespace {

constexpr int kMaxWorkSide = 800;
constexpr int kFaceEmphasis = 5;
constexpr int kDetailThreshold = 32;
constexpr int kProtectingDetailThreshold = 24;

// The detector's box is tight, so it gets a quarter more on each side.
std::vector<PixelRect> FaceBoxes(const pictor::FaceList& faces, int width, int height) {
  std::vector<PixelRect> boxes;
  for (int i = 0; i < faces.size(); ++i) {
    const bool fitted = faces[i].has_bounding_box();
    if (!fitted && !faces[i].has_detection_bounding_box()) {
      LOG(ERROR) << "No bounding box: " << i << " of " << faces.size();
      continue;
    }
    // In 64 bits: the sides of a box from an edit list may lie anywhere in 32 bits, and their
    // difference and margin must not overflow.
    const auto widen = [&](int64_t low, int64_t high, int limit) {
      const int64_t margin = fitted ? 0 : (high - low) / 4;
      return std::pair<int, int>(std::clamp<int64_t>(low - margin, 0, limit),
                                 std::clamp<int64_t>(high + margin, 0, limit));
    };
    const auto& box = fitted ? faces[i].bounding_box() : faces[i].detection_bounding_box();
    const auto [x0, x1] = widen(box.top_left().x(), box.bottom_right().x(), width);
    const auto [y0, y1] = widen(box.top_left().y(), box.bottom_right().y(), height);
    boxes.push_back({x0, y0, x1, y1});
  }
  return boxes;
}

// At most 800 pixels on the longer side, the shape kept. A side of 0 pixels has no work image.
bool FindWorkSize(const buffer_t& image, int* width, int* height) {
  const int64_t longer = std::max(image.extent[0], image.extent[1]);
  if (longer <= 0) return false;
  const auto work_side = [&](int side) {
    return static_cast<int>(side * std::min<int64_t>(longer, kMaxWorkSide) / longer);
  };
  *width = work_side(image.extent[0]);
  *height = work_side(image.extent[1]);
  return *width != 0 && *height != 0;
}

bool MeasureDetail(const buffer_t& image, int width, int height, DetailMask* mask) {
  pictor::PixelBytes work_image;
  if (!work_image.InitFromDimensions(width, height, image.extent[2])) {
    LOG(ERROR) << "PixelBytesFromDimensions failed";
    return false;
  }
  if (!pictor::ResizeBilinear(image, work_image.buffer())) {
    LOG(ERROR) << "ResizeBilinear failed";
    return false;
  }
  return ComputeDetailMask(work_image.buffer(), mask);
}

// Between the pixels of the image and the cells of its mask.
class CellGrid {
 public:
  CellGrid(const PixelRect& image, const DetailMask& mask)
      : image_(image),
        cell_width_(static_cast<float>(image.width()) / mask.width),
        cell_height_(static_cast<float>(image.height()) / mask.height) {}

  PixelRect ToCells(const PixelRect& r) const {
    return {static_cast<int>(r.x0 / cell_width_), static_cast<int>(r.y0 / cell_height_),
            static_cast<int>(r.x1 / cell_width_) - 1, static_cast<int>(r.y1 / cell_height_) - 1};
  }

  PixelRect ToPixels(const PixelRect& r) const {
    return {static_cast<int>(r.x0 * cell_width_), static_cast<int>(r.y0 * cell_height_),
            std::min(static_cast<int>((r.x1 + 1) * cell_width_ - 0.5), image_.x1),
            std::min(static_cast<int>((r.y1 + 1) * cell_height_ - 0.5), image_.y1)};
  }

 private:
  PixelRect image_;
  float cell_width_;
  float cell_height_;
};

void Emphasize(const PixelRect& cells, DetailMask* mask) {
  for (int y = cells.y0; y <= cells.y1; ++y) {
    for (int x = cells.x0; x <= cells.x1; ++x) {
      mask->at(x, y) = std::min(mask->at(x, y) * kFaceEmphasis, 255);
    }
  }
}

bool IsSizeable(const PixelRect& rect, const PixelRect& image) {
  return rect.width() > image.width() / 15 && rect.height() > image.height() / 15 &&
         (rect.width() > image.width() / 5 || rect.height() > image.height() / 5);
}

// Within a hundredth of the image on every side.
bool AreAlike(const PixelRect& a, const PixelRect& b, const PixelRect& image) {
  return std::max(std::abs(a.x0 - b.x0), std::abs(a.x1 - b.x1)) < image.width() / 100 &&
         std::max(std::abs(a.y0 - b.y0), std::abs(a.y1 - b.y1)) < image.height() / 100;
}

bool HoldsCornerOf(const PixelRect& rect, const PixelRect& other) {
  const auto holds_x = [&](int x) { return rect.x0 <= x && x <= rect.x1; };
  const auto holds_y = [&](int y) { return rect.y0 <= y && y <= rect.y1; };
  return (holds_x(other.x0) || holds_x(other.x1)) && (holds_y(other.y0) || holds_y(other.y1));
}

// All the candidates when none touches a face.
std::vector<PixelRect> ThoseTouchingAFace(const std::vector<PixelRect>& candidates,
                                          const std::vector<PixelRect>& faces) {
  std::vector<PixelRect> touching;
  for (const PixelRect& candidate : candidates) {
    const auto touches = [&](const PixelRect& face) {
      return HoldsCornerOf(candidate, face) || HoldsCornerOf(face, candidate);
    };
    if (std::any_of(faces.begin(), faces.end(), touches)) touching.push_back(candidate);
  }
  return touching.empty() ? candidates : touching;
}

}  // namespace

bool AutoCropHaar(const buffer_t& image, const pictor::FaceList& faces, bool protect_faces,
                  std::vector<PixelRect>* out) {
  int work_width = 0;
  int work_height = 0;
  if (!FindWorkSize(image, &work_width, &work_height)) return false;
  const PixelRect whole = {0, 0, image.extent[0] - 1, image.extent[1] - 1};
  const std::vector<PixelRect> face_boxes = FaceBoxes(faces, whole.width(), whole.height());
  DetailMask mask;
  if (!MeasureDetail(image, work_width, work_height, &mask)) return false;
  // Too narrow a strip for a cell of detail: nothing to trim.
  if (mask.cells.empty()) {
    *out = {whole};
    return true;
  }
  const CellGrid grid(whole, mask);
  for (const PixelRect& box : face_boxes) Emphasize(grid.ToCells(box), &mask);

  std::vector<PixelRect> candidates;
  if (!protect_faces) candidates.push_back(whole);
  const int threshold = protect_faces ? kProtectingDetailThreshold : kDetailThreshold;
  for (const PixelRect& cells : FindDetailRegions(mask, threshold)) {
    const PixelRect rect = grid.ToPixels(cells);
    const auto is_alike = [&](const PixelRect& kept) { return AreAlike(rect, kept, whole); };
    if (IsSizeable(rect, whole) && std::none_of(candidates.begin(), candidates.end(), is_alike)) {
      candidates.push_back(rect);
    }
  }

  *out = ThoseTouchingAFace(candidates, face_boxes);
  if (protect_faces) {
    PixelRect all = out->empty() ? whole : out->front();
    for (const PixelRect& rect : *out) all.Include(rect);
    *out = {all};
  }
  return true;
}

}  // namespace kelvra_editing_mobile
