#include "pictor/stabilize/path/warp_points.h"

#include "base/once.h"
#include "pictor/stabilize/motion/models/motion_models.h"

namespace video::stabilization {

namespace {

constexpr float kSixth = 0.16666667f;

}  // namespace

WarpPointsLUT::WarpPointsLUT()
    : tables_{
          MemoTable<Size, const Points*, SizeHash>(base::NewPermanentCallback<const Size&>(
              [](const Size& size) -> const Points* { return ComputeWarpPoints(false, size); })),
          MemoTable<Size, const Points*, SizeHash>(base::NewPermanentCallback<const Size&>(
              [](const Size& size) -> const Points* { return ComputeWarpPoints(true, size); }))} {}

WarpPointsLUT::Points* WarpPointsLUT::ComputeWarpPoints(bool interior, const Size& size) {
  const int n = interior ? 4 : 6;
  const int offset = interior ? 1 : 0;
  auto* points = new Points();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      points->push_back({size.first * kSixth * (j + offset), size.second * kSixth * (i + offset)});
    }
  }
  return points;
}

const WarpPointsLUT::Points* WarpPointsLUT::GetWarpPoints(int width, int height, bool interior) {
  // Created once and never freed: the points it hands out stay valid for the process.
  static base::OnceWord once;
  static WarpPointsLUT* table = nullptr;
  base::OnceInit(&once, [] { table = new WarpPointsLUT(); });
  return table->tables_[interior ? 1 : 0].Lookup({width, height});
}

float AccumulatedGridDisplacement(const std::vector<const StabilizedCameraPathFrame*>& frames,
                                  bool homography_form) {
  float sum = 0;
  for (const StabilizedCameraPathFrame* frame : frames) {
    const auto& points = *WarpPointsLUT::GetWarpPoints(
        static_cast<int>(frame->frame_width()), static_cast<int>(frame->frame_height()), true);
    float displacement = 0;
    for (const Vector2f& p : points) {
      const Vector2f moved =
          homography_form ? HomographyAdapter::TransformPoint(frame->stabilized_homography(), p)
                          : AffineAdapter::TransformPoint(frame->stabilized_motion(), p);
      displacement += (moved - p).Norm();
    }
    sum += displacement / points.size();
  }
  return sum;
}

}  // namespace video::stabilization
