#include "pictor/editor/render/pop_image.h"

#include <algorithm>
#include <vector>

#include "pictor/editor/failure.h"
#include "pictor/image/buffer_util.h"
#include "pictor/pipelines/pop/face_protection_mask.h"
#include "pictor/pipelines/pop/pop_details.h"

namespace kelvra_editing_mobile {
namespace {

namespace pipelines = pictor::pipelines;
using pictor::CompactFaceParams;
using pictor::PixelBytes;

constexpr size_t kMaxProtectedFaces = 10;
constexpr int kBoxSides = 4;
constexpr int kMaskChannel = 3;

// As a double, which holds the area of any stored box.
double DetectedArea(const CompactFaceParams* face) {
  const auto& box = face->detection_bounding_box();
  return (static_cast<double>(box.bottom_right().x()) - box.top_left().x()) *
         (static_cast<double>(box.bottom_right().y()) - box.top_left().y());
}

std::vector<const CompactFaceParams*> FacesToProtect(const pictor::FaceList& faces) {
  std::vector<const CompactFaceParams*> kept;
  for (const CompactFaceParams& face : faces) {
    // A face without the size of its image has no fractions: divided by zero, its box would reach
    // the mask as infinities or NaN and spoil the protection of every other face.
    if (pictor::HasImageSize(face)) kept.push_back(&face);
  }
  if (kept.size() > kMaxProtectedFaces) {
    std::stable_sort(kept.begin(), kept.end(),
                     [](auto* a, auto* b) { return DetectedArea(a) > DetectedArea(b); });
    kept.resize(kMaxProtectedFaces);
  }
  return kept;
}

bool PrepareOutput(const buffer_t& input, PixelBytes* out) {
  return out->InitFromDimensions(input.extent[0], input.extent[1], 4) ||
         FAIL_WITH("Failed to initialize output PixelBytes.");
}

}  // namespace

bool ComputeFaceBoundingBoxes(FaceBoundingBoxes* out, const pictor::EditListFaceData& faces) {
  const std::vector<const CompactFaceParams*> kept = FacesToProtect(faces.compact_faces());
  out->count = static_cast<int>(kept.size());
  out->boxes = std::make_unique<PixelBytes>();
  if (kept.empty()) return true;
  if (!out->boxes->InitFromDimensions(kBoxSides, out->count, 1, sizeof(float))) {
    return FAIL_WITH("Failed to initialize PixelBytes.");
  }
  for (int i = 0; i < out->count; ++i) {
    const auto& box = kept[i]->detection_bounding_box();
    const float width = kept[i]->image_width();
    const float height = kept[i]->image_height();
    float* row = pictor::ElementAt<float>(out->boxes->buffer(), 0, i);
    row[0] = box.top_left().x() / width;
    row[1] = box.top_left().y() / height;
    row[2] = box.bottom_right().x() / width;
    row[3] = box.bottom_right().y() / height;
  }
  return true;
}

bool PopBlenderUtil::GetBufferRGBChannels(const buffer_t& buffer, buffer_t* view) {
  if (buffer.extent[2] < 3) return FAIL_WITH("Less than 3 channels in GetBufferRGBChannels.");
  *view = buffer;
  view->extent[2] = 3;
  return true;
}

bool PopBlenderUtil::GetBufferAlphaChannel(const buffer_t& buffer, buffer_t* view) {
  if (buffer.extent[2] != 4) return FAIL_WITH("Number of channels != 4 in GetBufferAlphaChannel.");
  *view = buffer;
  view->extent[2] = 1;
  view->host += ptrdiff_t{kMaskChannel} * buffer.stride[2] * buffer.elem_size;
  return true;
}

bool PopBlenderUtil::ComputePopOnly(const buffer_t& input, int use_structure_mask,
                                    int remapping_offset_from_top, float strength,
                                    PixelBytes* out) {
  if (!PrepareOutput(input, out)) return false;
  buffer_t details;
  if (!GetBufferRGBChannels(out->buffer(), &details)) return FAIL_WITH("Failed to get pop buffer.");
  buffer_t photo = input;
  return pipelines::pop_details(&photo, use_structure_mask != 0, remapping_offset_from_top,
                                strength, &details) == 0 ||
         FAIL_WITH("Failed to compute pop image.");
}

bool PopBlenderUtil::ComputeFaceProtectionMask(const buffer_t& input, const buffer_t& face_boxes,
                                               PixelBytes* out) {
  if (!PrepareOutput(input, out)) return false;
  buffer_t mask;
  if (!GetBufferAlphaChannel(out->buffer(), &mask)) {
    return FAIL_WITH("Failed to get face mask buffer.");
  }
  const bool has_faces = face_boxes.extent[0] == kBoxSides && face_boxes.elem_size == sizeof(float);
  if (!has_faces) return pictor::FillBufferWithValue(&mask, 255, 0);
  buffer_t boxes = face_boxes;
  return pipelines::pop_face_protection_mask(input.extent[0], input.extent[1], &boxes,
                                             boxes.extent[1], &mask) == 0 ||
         FAIL_WITH("Failed to compute face protection mask.");
}

bool PopBlenderUtil::ComputePopAndFaceProtectionMask(const buffer_t& input, int use_structure_mask,
                                                     int remapping_offset_from_top, float strength,
                                                     const buffer_t& face_boxes, PixelBytes* out) {
  if (!ComputePopOnly(input, use_structure_mask, remapping_offset_from_top, strength, out)) {
    return FAIL_WITH("ComputePopOnly failed");
  }
  return ComputeFaceProtectionMask(input, face_boxes, out);
}

}  // namespace kelvra_editing_mobile
