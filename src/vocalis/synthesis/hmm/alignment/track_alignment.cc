#include "vocalis/synthesis/hmm/alignment/track_alignment.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {
namespace {

// Rows × columns doubles, zero at first.
class DenseMatrix {
 public:
  DenseMatrix(int rows, int columns) : columns_(columns), values_(size_t(rows) * columns, 0) {}
  double& at(int row, int column) { return values_[size_t(row) * columns_ + column]; }

 private:
  int columns_;
  std::vector<double> values_;
};

double Norm(const Track& track, int frame, int width) {
  double sum = 0;
  for (int k = 0; k < width; ++k) sum += double{track.Value(frame, k)} * track.Value(frame, k);
  return std::sqrt(sum);
}

// Where the cheapest path into a cell comes from.
enum Step : unsigned char { kDiagonal = 0, kFromAbove = 1, kFromLeft = 2 };

}  // namespace

bool DynamicTimeWarping(const Track& target, const Track& source, Track* output,
                        std::vector<unsigned>* map, bool time_warping) {
  const int rows = target.num_frames();
  const int columns = source.num_frames();
  const int width = target.num_channels();
  map->assign(rows, 0);
  if (!time_warping) {
    FENRA_LOG_ERROR("Dynamic frequency warping not implemented");
    return false;
  }
  // Without source frames the path would end at source frame -1 and every target frame would
  // copy a frame that does not exist.
  if (rows > 0 && columns == 0) {
    FENRA_LOG_ERROR("No source frames to align with %d target frames", rows);
    return false;
  }

  // cost(i + 1, j + 1) is the cheapest path from the start to target frame i and source frame j.
  std::vector<double> source_norms(columns);
  for (int j = 0; j < columns; ++j) source_norms[j] = Norm(source, j, width);
  DenseMatrix cost(rows + 1, columns + 1);
  for (int i = 0; i <= rows; ++i) {
    const double target_norm = i > 0 ? Norm(target, i - 1, width) : 0;
    for (int j = 0; j <= columns; ++j) {
      double similarity = 0;
      if (i > 0 && j > 0) {
        const double norms = target_norm * source_norms[j - 1];
        double sum = 0;
        for (int k = 0; k < width; ++k) {
          sum += std::fabs(double{target.Value(i - 1, k)} * source.Value(j - 1, k));
        }
        // A frame of zeros is like nothing: its similarity is 0 rather than the NaN of 0 / 0,
        // which would make every comparison of the path's costs false.
        if (norms > 0) similarity = sum / norms;
      }
      cost.at(i, j) = 1 - similarity;
    }
  }
  constexpr double kUnreachable = std::numeric_limits<double>::max();
  for (int i = 0; i <= rows; ++i) cost.at(i, 0) = kUnreachable;
  for (int j = 0; j <= columns; ++j) cost.at(0, j) = kUnreachable;
  cost.at(0, 0) = 0;

  std::vector<unsigned char> steps(size_t(rows) * columns);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const double candidates[] = {cost.at(i, j), cost.at(i, j + 1), cost.at(i + 1, j)};
      int best = 0;  // The earlier candidate wins a tie.
      for (int c = 1; c < 3; ++c) {
        if (candidates[c] < candidates[best]) best = c;
      }
      cost.at(i + 1, j + 1) += candidates[best];
      steps[size_t(i) * columns + j] = static_cast<unsigned char>(best);
    }
  }

  // Back from the last pair of frames, which is on the path, to the first edge. The last pair is
  // kept on the path: without it the last target frame would take the source frame before the
  // last, and identical tracks would not map to themselves.
  std::vector<int> path_target;
  std::vector<int> path_source;
  if (rows > 0) {
    int a = rows - 1;
    int b = columns - 1;
    path_target.push_back(a);
    path_source.push_back(b);
    while (a != 0 && b != 0) {
      switch (steps[size_t(a) * columns + b]) {
        case kDiagonal:
          --a;
          --b;
          break;
        case kFromAbove:
          --a;
          break;
        default:
          --b;
          break;
      }
      path_target.push_back(a);
      path_source.push_back(b);
    }
    std::reverse(path_target.begin(), path_target.end());
    std::reverse(path_source.begin(), path_source.end());
  }

  output->Resize(rows, width);
  for (int j = 0; j < rows; ++j) {
    size_t i = 0;
    while (i + 1 < path_target.size() && path_target[i] < j) ++i;
    const int matched = path_source[i];
    for (int k = 0; k < width; ++k) output->Value(j, k) = source.Value(matched, k);
    (*map)[j] = static_cast<unsigned>(matched);
  }
  return true;
}

bool SelectRows(const std::vector<unsigned>& rows, Track* track) {
  Track selected;
  const int width = track->num_channels();
  selected.Resize(static_cast<int>(rows.size()), width);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (int k = 0; k < width; ++k) selected.Value(i, k) = track->Value(rows[i], k);
  }
  *track = std::move(selected);
  return true;
}

const std::vector<std::vector<float>>& DeltaWindows() {
  static const std::vector<std::vector<float>> windows = {{1}, {-0.5f, 0, 0.5f}, {1, -2, 1}};
  return windows;
}

bool AppendDynamicFeatures(Track* track) {
  const int frames = track->num_frames();
  const int width = track->num_channels();
  const std::vector<std::vector<float>>& windows = DeltaWindows();
  for (const std::vector<float>& window : windows) {
    if (window.size() % 2 == 0) return false;
  }
  std::vector<float> features(size_t(frames) * width * windows.size());
  for (size_t w = 0; w < windows.size(); ++w) {
    const std::vector<float>& window = windows[w];
    const int half = static_cast<int>(window.size()) / 2;
    for (int t = 0; t < frames; ++t) {
      for (int d = 0; d < width; ++d) {
        double sum = 0;
        bool unvoiced = false;
        for (int l = -half; l <= half && !unvoiced; ++l) {
          if (t + l < 0 || t + l >= frames) continue;
          const float x = track->Value(t + l, d);
          unvoiced = x == kUnvoicedMarker;
          sum += window[half + l] * x;
        }
        features[(size_t(t) * windows.size() + w) * width + d] =
            unvoiced ? kUnvoicedMarker : static_cast<float>(sum);
      }
    }
  }
  track->Resize(frames, width * static_cast<int>(windows.size()));
  for (int t = 0; t < frames; ++t) {
    for (int k = 0; k < track->num_channels(); ++k) {
      track->Value(t, k) = features[size_t(t) * track->num_channels() + k];
    }
  }
  return true;
}

}  // namespace speech::fenra::hmm
