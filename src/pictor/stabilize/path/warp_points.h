// How much transforms move a frame: a fixed grid of warp points is mapped through them and the
// displacements averaged. The grids depend only on the frame size and are kept, once built, for
// the life of the process.
#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/callback.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "pictor/stabilize/motion/support/vector2.h"
#include "pictor/stabilize/schemas/motion_stabilization.pb.h"

namespace video::stabilization {

// A thread-safe memo of a creator: the first Lookup of a key runs the creator, every later one
// returns the same value. The creator must be repeatable.
template <typename Key, typename Value, typename Hash = std::hash<Key>>
class MemoTable {
 public:
  using Creator = base::ResultCallback1<Value, const Key&>;

  explicit MemoTable(std::unique_ptr<Creator> creator) : creator_(std::move(creator)) {
    CHECK_WITH_TEXT(creator_.get() == nullptr || creator_->IsRepeatable(),
                    "creator_.get() == NULL || creator_->IsRepeatable()");
    values_.reserve(193);
    values_.max_load_factor(1.0f);
  }
  virtual ~MemoTable() = default;

  // One lock serves both the search and the creation, so there is no gap between a first and a
  // second search for another thread to fill; the creator runs once per key as with two phases.
  Value Lookup(const Key& key) {
    base::MutexLock lock(&mutex_);
    const auto found = values_.find(key);
    if (found != values_.end()) return found->second;
    return values_.emplace(key, creator_->Run(key)).first->second;
  }

 private:
  std::unique_ptr<Creator> creator_;
  base::Mutex mutex_;
  std::unordered_map<Key, Value, Hash> values_;
};

class WarpPointsLUT {
 public:
  using Size = std::pair<int, int>;
  using Points = std::vector<Vector2f>;

  // The full grid (6 x 6 points at 0 to 5/6 of the frame) or the interior one (4 x 4 points at
  // 1/6 to 4/6). The vector lives as long as the process.
  static const Points* GetWarpPoints(int width, int height, bool interior);

  static Points* ComputeWarpPoints(bool interior, const Size& size);

 private:
  struct SizeHash {
    size_t operator()(const Size& size) const {
      return std::hash<long long>()((static_cast<long long>(size.first) << 32) ^ size.second);
    }
  };
  WarpPointsLUT();
  MemoTable<Size, const Points*, SizeHash> tables_[2];
};

// The sum over the frames of the mean distance by which each frame's stabilised homography (or,
// without `homography_form`, its stabilised motion) moves the interior warp points.
float AccumulatedGridDisplacement(const std::vector<const StabilizedCameraPathFrame*>& frames,
                                  bool homography_form);

}  // namespace video::stabilization
