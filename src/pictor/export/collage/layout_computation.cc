#include "pictor/export/collage/layout_computation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/logging.h"
#include "pictor/export/collage/layouts.h"

#undef LOG_SOURCE
#define LOG_SOURCE "editing/collage/mix_layout_computation"

namespace kelvra_editing_collage {
namespace {

using Rect = Rectangle<float>;

// Faces in a region smaller than this, both ways, do not choose the variant.
constexpr float kMinRegionSide = 0.25f;

// A picture takes the largest cell only if its region is more than this share of the holder's.
constexpr float kMinAreaShare = 0.25f;

// What is worth showing of one picture.
struct Subject {
  int face_count;
  Rect region;
  float aspect;  // Of the region, in pixels.
};

float Area(const Rect& rect) { return rect.Width() * rect.Height(); }

float AspectOf(const CollagePhoto& photo) { return static_cast<float>(photo.width) / photo.height; }

// The detector's boxes, less those of the background: at most half as wide as the widest.
std::vector<Rect> ProminentFaces(const CollagePhoto& photo) {
  std::vector<Rect> faces;
  int64_t widest = 0;
  for (const auto& face : photo.face_data.compact_faces()) {
    const auto& first = face.detection_bounding_box().top_left();
    const auto& second = face.detection_bounding_box().bottom_right();
    // In 64 bits: corners held at the int32 limits (a box far outside the picture) would overflow
    // a difference of 32.
    const int64_t width = int64_t{second.x()} - first.x();
    const int64_t height = int64_t{second.y()} - first.y();
    const float x = first.x();
    const float y = first.y();
    faces.push_back({x, y, x + width, y + height});
    widest = std::max(widest, width);
  }
  if (faces.size() > 1) {
    const float threshold = widest / 2;
    const auto is_small = [&](const Rect& face) { return face.Width() <= threshold; };
    faces.erase(std::remove_if(faces.begin(), faces.end(), is_small), faces.end());
  }
  return faces;
}

Rect RegionAround(const std::vector<Rect>& faces, const CollagePhoto& photo) {
  if (faces.empty()) return {0, 0, 1, 1};
  const float width = photo.width;
  const float height = photo.height;
  const float aspect = AspectOf(photo);
  Rect all = {width, height, -1, -1};
  for (const Rect& face : faces) {
    // Each face counts with the shape of the picture.
    const float box_width = aspect > 1 ? face.Height() * aspect : face.Width();
    const float box_height = aspect > 1 ? face.Height() : face.Width() / aspect;
    const float left = face.x_min + (face.Width() - box_width) * 0.5f;
    const float top = face.y_min + (face.Height() - box_height) * 0.5f;
    all = {std::min(all.x_min, left), std::min(all.y_min, top),
           std::max(all.x_max, left + box_width), std::max(all.y_max, top + box_height)};
  }
  const float left = all.x_min / width;
  const float top = all.y_min / height;
  return {left, top, left + all.Width() / width, top + all.Height() / height};
}

std::vector<Subject> FindSubjects(const CollagePhotos& photos) {
  std::vector<std::vector<Rect>> faces;
  for (const CollagePhoto* photo : photos) {
    CHECK(photo != nullptr);
    faces.push_back(ProminentFaces(*photo));
  }
  std::vector<Rect> regions(photos.size());
  ComputeRegionsOfInterest(photos, faces, &regions);

  std::vector<Subject> subjects;
  for (size_t i = 0; i < photos.size(); ++i) {
    const Rect& region = regions[i];
    const float aspect = region.Width() * photos[i]->width / (region.Height() * photos[i]->height);
    subjects.push_back({static_cast<int>(faces[i].size()), region, aspect});
  }
  return subjects;
}

// Follows the subject with the most faces, and among equals the one that is least square: an
// upright subject takes the upright variant and a wide one the wide variant, whatever the canvas's
// shape. The crop keeps each picture's shape on any canvas (see Place), so a canvas far from square
// only crops more of the pictures in cells that do not suit them.
int ChooseVariant(const std::vector<Subject>& subjects) {
  int variant = 1;
  std::pair<int, float> best = {0, -1};
  for (const auto& [face_count, region, aspect] : subjects) {
    const bool is_small = region.Width() < kMinRegionSide && region.Height() < kMinRegionSide;
    const std::pair<int, float> claim = {is_small ? 0 : face_count, std::abs(aspect - 1)};
    if (!std::isnan(aspect) && claim > best) {
      best = claim;
      variant = aspect >= 1 ? 1 : 0;
    }
  }
  return variant;
}

// The picture for each cell: the most upright subject gets the tallest. A subject without a shape
// (a region of no size, or a picture of no size) sorts after all others: compared as NaN it would
// break the ordering that the sort relies on, and the cells it then gave out would be undefined.
std::vector<int> OrderByAspect(const std::vector<Subject>& subjects) {
  const auto key = [&](int i) {
    return std::isnan(subjects[i].aspect) ? INFINITY : subjects[i].aspect;
  };
  std::vector<int> order(subjects.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
  return order;
}

void GiveLargestCellToMostFaces(const std::vector<Subject>& subjects, const Layout& layout,
                                std::vector<int>* picture_in_cell) {
  const auto richest = std::max_element(
      subjects.begin(), subjects.end(),
      [](const Subject& a, const Subject& b) { return a.face_count < b.face_count; });
  const auto largest = std::max_element(
      layout.begin(), layout.end(),
      [](const Cell& a, const Cell& b) { return a.width * a.height < b.width * b.height; });
  int& holder = (*picture_in_cell)[largest - layout.begin()];
  if (subjects[holder].face_count < richest->face_count &&
      Area(richest->region) > kMinAreaShare * Area(subjects[holder].region)) {
    std::swap(holder, *std::find(picture_in_cell->begin(), picture_in_cell->end(),
                                 richest - subjects.begin()));
  }
}

// Where a window of that length starts when it is centred on a span and pushed back into 0 to 1.
// The window is at most 1 long, so testing the far edge first and then the near one gives the same
// start as the other way round.
float WindowStart(float span_start, float span_length, float length) {
  float start = span_start + span_length * 0.5f - length * 0.5f;
  if (start + length > 1) start = 1 - length;
  return std::max(start, 0.0f);
}

// The cell's shape is taken in pixels of the canvas, since its fractions stretch with the canvas:
// cropped to the shape of the fractions, a photo on a canvas that is not square would be drawn
// stretched.
PhotoPlacement Place(const CollagePhoto& photo, const Rect& region, const Cell& cell,
                     float canvas_aspect) {
  const float ratio = cell.width * canvas_aspect / cell.height / AspectOf(photo);
  const float width = ratio > 1 ? 1 : ratio;
  const float height = ratio > 1 ? 1 / ratio : 1;
  const float left = WindowStart(region.x_min, region.Width(), width);
  const float top = WindowStart(region.y_min, region.Height(), height);
  return {{left, top, left + width, top + height},
          {cell.width * 0.5f, cell.height * 0.5f},
          {cell.x + cell.width * 0.5f - 0.5f, cell.y + cell.height * 0.5f - 0.5f}};
}

}  // namespace

bool MixLayoutComputation(const CollagePhotos& photos, int canvas_width, int canvas_height,
                          std::vector<PhotoPlacement>* placements) {
  const std::vector<Layout>& variants = LayoutVariants(photos.size());
  if (variants.empty()) return false;

  const std::vector<Subject> subjects = FindSubjects(photos);
  const Layout& layout = variants[variants.size() > 1 ? ChooseVariant(subjects) : 0];
  std::vector<int> picture_in_cell = OrderByAspect(subjects);
  CHECK(picture_in_cell.size() == layout.size());
  GiveLargestCellToMostFaces(subjects, layout, &picture_in_cell);

  const float canvas_aspect = static_cast<float>(canvas_width) / canvas_height;
  placements->resize(photos.size());
  for (size_t cell = 0; cell < layout.size(); ++cell) {
    const int i = picture_in_cell[cell];
    (*placements)[i] = Place(*photos[i], subjects[i].region, layout[cell], canvas_aspect);
  }
  return true;
}

void ComputeRegionsOfInterest(const CollagePhotos& photos,
                              const std::vector<std::vector<Rect>>& faces,
                              std::vector<Rect>* regions) {
  CHECK(regions != nullptr);
  CHECK(regions->size() == photos.size());
  for (size_t i = 0; i < photos.size(); ++i) {
    CHECK(photos[i] != nullptr);
    (*regions)[i] = RegionAround(faces[i], *photos[i]);
  }
}

Rect TargetRectangle(const PhotoPlacement& placement) {
  const float left = std::max(0.0f, placement.center.x + 0.5f - placement.half_size.x);
  const float top = std::max(0.0f, placement.center.y + 0.5f - placement.half_size.y);
  return {left, top, left + std::min(2 * placement.half_size.x, 1.0f),
          top + std::min(2 * placement.half_size.y, 1.0f)};
}

}  // namespace kelvra_editing_collage
