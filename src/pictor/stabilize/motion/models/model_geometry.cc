#include "pictor/stabilize/motion/models/model_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace video::stabilization {
namespace {

// The same motion in coordinates whose origin is at `origin`.
template <typename Model>
Model AboutOrigin(const Model& model, Vector2f origin) {
  return Conjugate(model, LinearSimilarityAdapter::FromParameters(-origin.x, -origin.y, 1, 0));
}

struct Segment {
  Vector2f start;
  Vector2f end;
};

std::array<Segment, 4> FrameEdges(Vector2f size) {
  return {{{{0, 0}, {0, size.y}}, {{0, size.y}, size}, {size, {size.x, 0}}, {{size.x, 0}, {0, 0}}}};
}

Segment Transform(const LinearSimilarityModel& model, const Segment& segment) {
  return {LinearSimilarityAdapter::TransformPoint(model, segment.start),
          LinearSimilarityAdapter::TransformPoint(model, segment.end)};
}

// Summed over a closed boundary, this gives the area inside.
float AreaBelow(const Segment& segment) {
  return (segment.start.y + segment.end.y) / 2 * (segment.end.x - segment.start.x);
}

float FrameArea(const LinearSimilarityModel& model, Vector2f size) {
  float area = 0;
  for (const Segment& edge : FrameEdges(size)) area += AreaBelow(Transform(model, edge));
  return area;
}

// Adds to `area` what those parts of another view's edges add to the shared area that lie inside
// `view`. `relative` takes the other view's frame into this view's. Both views' edges go into one
// running sum, in order.
void AddAreaBelowEdgesInside(const LinearSimilarityModel& view,
                             const LinearSimilarityModel& relative, Vector2f size, bool strict,
                             float* area) {
  for (const Segment& edge : FrameEdges(size)) {
    Segment piece = Transform(relative, edge);
    if (ClipSegmentToRect(size.x, size.y, strict, &piece.start, &piece.end)) {
      *area += AreaBelow(Transform(view, piece));
    }
  }
}

}  // namespace

LinearSimilarityModel ProjectToLinearSimilarity(const AffineModel& model, float frame_width,
                                                float frame_height) {
  const Vector2f center{frame_width / 2, frame_height / 2};
  const AffineModel m = AboutOrigin(model, center);
  const float scale = std::sqrt(m.a() * m.d() - m.b() * m.c());

  // The bisector of the two mapped axes, turned back by 45 degrees, is the mean rotation.
  const Vector2f bisector =
      (Vector2f{m.a(), m.c()}.Normalized() + Vector2f{m.b(), m.d()}.Normalized()).Normalized();
  const Vector2f rotation = Vector2f{bisector.x + bisector.y, bisector.y - bisector.x}.Normalized();

  return AboutOrigin(LinearSimilarityAdapter::FromParameters(m.dx(), m.dy(), scale * rotation.x,
                                                             scale * rotation.y),
                     -center);
}

// The perspective terms are dropped about the centre. Moving back is composed as affine models:
// as homographies the products would be the same, each divided by a bottom-right entry of 1.
AffineModel ProjectToAffine(const Homography& model, float frame_width, float frame_height) {
  const Vector2f center{frame_width / 2, frame_height / 2};
  return AboutOrigin(AffineAdapter::FromHomography(AboutOrigin(model, center)), -center);
}

float FrameOverlapRatio(const LinearSimilarityModel& model_1, const LinearSimilarityModel& model_2,
                        Vector2f frame_size) {
  using Adapter = LinearSimilarityAdapter;
  if (frame_size.x * frame_size.y <= 0) {
    LOG(WARNING) << "Empty rectangle passed -> empty intersection.";
    return 0;
  }
  const float mean_area = (FrameArea(model_1, frame_size) + FrameArea(model_2, frame_size)) / 2;
  if (mean_area <= 0) {
    LOG(WARNING) << "Degenerative models passed -> empty intersection.";
    return 0;
  }

  bool first_invertible;
  bool difference_invertible;
  const auto relative =
      Adapter::Compose(Adapter::InvertChecked(model_1, &first_invertible), model_2);
  const auto inverse_relative = Adapter::InvertChecked(relative, &difference_invertible);
  if (!first_invertible || !difference_invertible) {
    LOG(WARNING) << "Model difference is singular -> empty intersection.";
    return 0;
  }

  // With all edges coinciding, rounding alone would decide which of them count.
  if (Adapter::GetParameters(model_1) == Adapter::GetParameters(model_2)) return 1;

  // Only one of the two passes is strict, so that an edge that both views share counts once.
  float shared_area = 0;
  AddAreaBelowEdgesInside(model_1, relative, frame_size, false, &shared_area);
  AddAreaBelowEdgesInside(model_2, inverse_relative, frame_size, true, &shared_area);
  // Views that merely touch leave one unmatched edge.
  return std::max(shared_area / mean_area, 0.0f);
}

bool ClipSegmentToRect(float width, float height, bool strict, Vector2f* start, Vector2f* end) {
  const Vector2f origin = *start;
  const Vector2f direction = *end - origin;

  // The point at parameter t is on the inner side of a boundary while t * approach <= distance.
  const struct {
    float approach;
    float distance;
  } boundaries[] = {{-direction.x, origin.x},
                    {direction.x, width - origin.x},
                    {-direction.y, origin.y},
                    {direction.y, height - origin.y}};

  // Entry and exit start at the segment's ends, so that a segment that ends before it reaches the
  // rectangle (entry beyond 1, or exit below 0) is rejected rather than shrunk to an end point
  // outside the rectangle.
  float entry = 0;
  float exit = 1;
  for (const auto& [approach, distance] : boundaries) {
    if (std::abs(approach) < 1e-6f) {
      if (strict ? distance <= 0 : distance < 0) return false;
    } else if (approach < 0) {
      entry = std::max(entry, distance / approach);
    } else {
      exit = std::min(exit, distance / approach);
    }
  }
  if (entry > exit) return false;
  *start = origin + direction * entry;
  *end = origin + direction * exit;
  return true;
}

std::vector<Vector2f> FrameGridPoints(Vector2f frame_size, bool inner) {
  const int first = inner ? 1 : 0;
  const int last = inner ? 4 : 5;
  std::vector<Vector2f> points;
  for (int row = first; row <= last; ++row) {
    for (int column = first; column <= last; ++column) {
      points.push_back({frame_size.x * column / 6, frame_size.y * row / 6});
    }
  }
  return points;
}

}  // namespace video::stabilization
