#include "pictor/stabilize/motion/saliency/mode_finding.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/feature_grid.h"
#include "pictor/stabilize/motion/features/region_flow.h"

namespace video::stabilization {
namespace {

constexpr int kMaxShifts = 100;
constexpr float kMinLocationWeight = 1e-6f;

// Climbs from a point to the nearest peak of the locations' density.
Vector2f MeanShift(const std::vector<SalientLocation>& locations, const FeatureGrid& grid,
                   const GaussianTable& kernel, float band_width, Vector2f point) {
  for (int i = 0; i < kMaxShifts; ++i) {
    Vector2f sum;
    float total = 0;
    grid.ForEachNeighbor(point, [&](int index) {
      const auto& [position, weight] = locations[index];
      const float share = kernel.AtStep((position - point).Norm()) * weight;
      sum += position * share;
      total += share;
    });
    if (total <= 0) {
      LOG(WARNING) << "No features found in band_width radius, should not happen. ";
      break;
    }
    const Vector2f shift = sum / total - point;
    point = sum / total;
    if (shift.Norm2() < band_width * band_width * 1e-6f) break;
  }
  return point;
}

// The locations that have climbed to one peak: the weighted sums of their peaks and the weighted
// moments of where they started.
class Cluster {
 public:
  // The seed counts with its own weight, the others with the kernel of their distance to it.
  void Add(float weight, Vector2f peak, Vector2f start) {
    weight_ += weight;
    peak_sum_ += peak * weight;
    start_sum_ += start * weight;
    // Each weight multiplies the moment, which is formed first.
    xx_sum_ += weight * (start.x * start.x);
    xy_sum_ += weight * (start.x * start.y);
    yy_sum_ += weight * (start.y * start.y);
  }

  float weight() const { return weight_; }

  // The spread about the mode from the moments, each product of the mode with a sum divided by
  // the weight after it is formed: sum(u^2) / W - 2 X sum(u) / W + X^2 and the like.
  SalientMode ToMode() const {
    const float x = peak_sum_.x / weight_;
    const float y = peak_sum_.y / weight_;
    const float xx = xx_sum_ / weight_ - 2 * x * start_sum_.x / weight_ + x * x;
    const float xy =
        xy_sum_ / weight_ - x * start_sum_.y / weight_ - y * start_sum_.x / weight_ + x * y;
    const float yy = yy_sum_ / weight_ - 2 * y * start_sum_.y / weight_ + y * y;
    Vector2f axes;
    float angle;
    const Vector2f center{x, y};
    if (!EllipseFromCovariance(xx, xy, yy, &axes, &angle)) return {center, weight_, {1, 1}, 0};
    return {center, weight_, axes, angle < 0 ? angle + float(M_PI) : angle};
  }

 private:
  float weight_ = 0;
  Vector2f peak_sum_;
  Vector2f start_sum_;
  float xx_sum_ = 0;
  float xy_sum_ = 0;
  float yy_sum_ = 0;
};

template <typename T>
void SortHeaviestFirst(std::vector<T>* items) {
  std::stable_sort(items->begin(), items->end(),
                   [](const T& a, const T& b) { return a.weight > b.weight; });
}

}  // namespace

std::vector<SalientMode> FindSaliencyModes(std::vector<SalientLocation> locations,
                                           Vector2f frame_size, float band_width,
                                           float min_weight) {
  const auto negligible = [](const SalientLocation& l) { return l.weight <= kMinLocationWeight; };
  locations.erase(std::remove_if(locations.begin(), locations.end(), negligible), locations.end());
  if (locations.empty()) return {};

  const float cell_side = 1.5f * band_width;
  const FeatureGrid location_grid = BuildFeatureGrid(locations, frame_size, cell_side, 1);
  const GaussianTable kernel(band_width, FeatureGrid::MaxNeighborDistance(cell_side, 1));
  std::vector<SalientLocation> peaks = locations;
  for (SalientLocation& peak : peaks) {
    peak.position = MeanShift(locations, location_grid, kernel, band_width, peak.position);
  }

  // Heaviest first, each peak that is still free absorbs the free ones within a band width, itself
  // among them. The grids keep the locations in list order, and so does every sum over a cell.
  const FeatureGrid peak_grid = BuildFeatureGrid(peaks, frame_size, cell_side, 1);
  std::vector<int> seeds(peaks.size());
  std::iota(seeds.begin(), seeds.end(), 0);
  std::stable_sort(seeds.begin(), seeds.end(),
                   [&](int a, int b) { return peaks[a].weight > peaks[b].weight; });
  std::vector<bool> absorbed(peaks.size());
  std::vector<SalientMode> modes;
  for (const int seed : seeds) {
    if (absorbed[seed]) continue;
    absorbed[seed] = true;
    Cluster cluster;
    cluster.Add(peaks[seed].weight, peaks[seed].position, locations[seed].position);
    peak_grid.ForEachNeighbor(peaks[seed].position, [&](int i) {
      const float distance = (peaks[i].position - peaks[seed].position).Norm();
      if (absorbed[i] || distance > band_width) return;
      absorbed[i] = true;
      cluster.Add(kernel.AtStep(distance) * peaks[i].weight, peaks[i].position,
                  locations[i].position);
    });
    if (cluster.weight() >= min_weight) modes.push_back(cluster.ToMode());
  }
  SortHeaviestFirst(&modes);
  return modes;
}

}  // namespace video::stabilization
