#include "pictor/editor/estimation/vignette_estimation.h"

#include <algorithm>
#include <vector>

#include "base/logging.h"
#include "pictor/image/buffer_util.h"
#include "pictor/image/pixel_bytes.h"
#include "pictor/pipelines/analysis/box_filter.h"
#include "pictor/pipelines/analysis/gaussian_weighted_mean.h"
#include "pictor/pipelines/analysis/normalize.h"
#include "pictor/pipelines/color/color_conversion.h"

namespace kelvra_editing_mobile {
namespace {

namespace pipelines = pictor::pipelines;
using pictor::PixelBytes;

// The longer side of the scored copy. A copy narrower than 16 or lower than 4, as of a photo more
// than 6.25 times as tall as wide or 25 times as wide as tall, is refused by the box filter: such a
// photo is not scored and gets no vignette.
constexpr int kScoredSide = 100;
constexpr int kBlurPasses = 3;
constexpr int kBlurDiameter = 5;

constexpr float kStrengthWithoutFaces = -0.05f;
constexpr float kMinFaceSide = 0.001f;    // Of the image.
constexpr float kMinMainFaceArea = 0.4f;  // Of the largest face.
constexpr float kMinScore = -0.35f;
constexpr float kMaxScore = 0.3f;

bool ScoreStep(const char* name, bool succeeded) {
  LOG_IF(ERROR, !succeeded) << "ComputeVignetteScore failed at " << name << ".";
  return succeeded;
}

bool MakeSmallGrey(buffer_t image, PixelBytes* grey) {
  PixelBytes small;
  const int longer = std::max(image.extent[0], image.extent[1]);
  if (longer > kScoredSide) {
    const auto scaled = [&](int side) {
      return static_cast<int>(static_cast<float>(side) / longer * kScoredSide);
    };
    if (!ScoreStep("InitFromDimensions",
                   small.InitFromDimensions(scaled(image.extent[0]), scaled(image.extent[1]),
                                            image.extent[2])) ||
        !ScoreStep("bilinear_resizer", pictor::ResizeBilinear(image, small.buffer()))) {
      return false;
    }
    image = small.buffer();
  }
  return ScoreStep("InitFromDimensions",
                   grey->InitFromDimensions(image.extent[0], image.extent[1], 1)) &&
         ScoreStep("grayscale_filter",
                   pipelines::grayscale_filter(&image, grey->mutable_buffer()) == 0);
}

bool BlurAndNormalize(buffer_t* grey) {
  for (int pass = 0; pass < kBlurPasses; ++pass) {
    if (!ScoreStep("box_filter_grayscale",
                   pipelines::box_filter_grayscale(grey, kBlurDiameter, grey) == 0)) {
      return false;
    }
  }
  return ScoreStep("normalize_filter", pipelines::normalize_filter(grey, grey) == 0);
}

struct VignetteEstimate {
  Point center = {0.5f, 0.5f};
  float strength = 0;
};

float Area(const CropRect& rect) { return rect.width() * rect.height(); }

// The usable face boxes, in fractions of their images.
std::vector<CropRect> FaceRects(const pictor::FaceList& faces) {
  std::vector<CropRect> rects;
  for (int i = 0; i < faces.size(); ++i) {
    const pictor::CompactFaceParams& face = faces[i];
    if (!pictor::HasImageSize(face)) {
      LOG(ERROR) << "Illegal image size: " << i << " of " << faces.size()
                 << " image dimension: " << face.image_width() << " " << face.image_height();
      continue;
    }
    if (!face.has_detection_bounding_box() && !face.has_bounding_box()) {
      LOG(ERROR) << "No bounding box: " << i << " of " << faces.size();
      continue;
    }
    const auto& box =
        face.has_detection_bounding_box() ? face.detection_bounding_box() : face.bounding_box();
    const float image_width = face.image_width();
    const float image_height = face.image_height();
    // In 64 bits: a stored box may span more than an int holds.
    const float width = int64_t{box.bottom_right().x()} - box.top_left().x();
    const float height = int64_t{box.bottom_right().y()} - box.top_left().y();
    if (width <= kMinFaceSide * image_width || height <= kMinFaceSide * image_height) continue;
    const Point corner = {box.top_left().x() / image_width, box.top_left().y() / image_height};
    rects.push_back(
        RectBetween(corner, corner + Point{width / image_width, height / image_height}));
  }
  return rects;
}

// NaN gives the lower limit.
float HeldNearMiddle(float position) {
  return position > 0.33f ? std::min(position, 0.66f) : 0.33f;
}

VignetteEstimate VignetteAroundMainFaces(std::vector<CropRect> faces) {
  std::sort(faces.begin(), faces.end(),
            [](const CropRect& a, const CropRect& b) { return Area(a) > Area(b); });
  CropRect all = faces.front();
  double weighted_x = 0;
  double weighted_y = 0;
  double total_area = 0;
  for (const CropRect& face : faces) {
    if (Area(face) < kMinMainFaceArea * Area(faces.front())) break;
    const double area = Area(face);
    weighted_x += area * (face.left + face.width() * 0.5);
    weighted_y += area * (face.top + face.height() * 0.5);
    total_area += area;
    all = Union(all, face);
  }
  // The vignette fades out as the faces come to span the image.
  const float span = std::max({all.width(), all.height(), 0.9f});
  return {{HeldNearMiddle(weighted_x / total_area), HeldNearMiddle(weighted_y / total_area)},
          -(std::max(1 - span, 0.0f) * 1.5f)};
}

}  // namespace

bool ComputeVignetteScore(const buffer_t& image, const float* center, float* score) {
  if (image.extent[0] == 0 || image.extent[1] == 0) {
    LOG(ERROR) << "ComputeVignetteScore failed: image width or height is zero.";
    return false;
  }
  PixelBytes grey;
  if (!MakeSmallGrey(image, &grey) || !BlurAndNormalize(grey.mutable_buffer())) return false;
  if (score == nullptr) return true;

  const int last_x = grey.width() - 1;
  const int last_y = grey.height() - 1;
  const Point at = center != nullptr
                       ? Point{last_x * center[0], last_y * center[1]}
                       : Point{static_cast<float>(last_x * 0.5), static_cast<float>(last_y * 0.5)};
  float mean = 0;
  buffer_t mean_image = pictor::MakeBufferT(&mean, {1, 1, 1});
  if (!ScoreStep(
          "gaussian_weighted_mean",
          pipelines::gaussian_weighted_mean(grey.mutable_buffer(), at.x, at.y, &mean_image) == 0)) {
    return false;
  }
  float excess = 0;
  for (const int y : {0, last_y}) {
    for (const int x : {0, last_x})
      excess = excess + mean - *pictor::ElementAt(grey.buffer(), x, y);
  }
  *score = excess / (4 * 255);
  return true;
}

bool EstimateVignetteParams(const buffer_t& image, const pictor::FaceList& faces, float* center_x,
                            float* center_y, float* strength) {
  const auto propose = [&](const VignetteEstimate& estimate) {
    *center_x = estimate.center.x;
    *center_y = estimate.center.y;
    *strength = estimate.strength;
  };
  propose({});
  std::vector<CropRect> rects = FaceRects(faces);
  if (rects.empty()) {
    LOG_IF(ERROR, !faces.empty()) << "No faces found; so returning early from vignette estimation";
    *strength = kStrengthWithoutFaces;
    return true;
  }

  const VignetteEstimate candidate = VignetteAroundMainFaces(std::move(rects));
  const float center[] = {candidate.center.x, candidate.center.y};
  float score;
  if (!ComputeVignetteScore(image, center, &score)) {
    LOG(ERROR) << "EstimateVignetteParams failed at ComputeVignetteScore.";
    return false;
  }
  if (score < kMinScore || score > kMaxScore) {
    LOG(ERROR) << "vignette estimation returning early";
    return true;
  }
  propose(candidate);
  return true;
}

}  // namespace kelvra_editing_mobile
