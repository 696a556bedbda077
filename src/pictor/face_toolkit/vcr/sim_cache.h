// The memory-bounded cache of the face clusterer: the similarities above a threshold for as many
// records, in base order, as a byte limit allows.
#pragma once

#include <vector>

#include "pictor/face_toolkit/vcr/cue_infos.h"
#include "pictor/face_toolkit/vcr/sim_rows.h"

namespace pictor {

class vcr_SimCache : public ebs_Object, public vcr_Callback, public vcr_SimRows {
  EBS_CLASS(vcr_SimCache, ebs_Object);

 public:
  static constexpr int64_t kNoLimit = -1;

  vcr_SimCache() = default;

  // Computes each pair of records once and mirrors it, row by row from the first, until the byte
  // count (8 per stored pair) exceeds the limit: the cache may exceed it by one row.
  void create(float threshold, const vcr_CueInfoBase& base);
  // The same; the pool and the thread count are ignored, since all work runs in this thread.
  void create(float threshold, const vcr_CueInfoBase& base, const ebs_Object* threadPool,
              int32_t threads) {
    create(threshold, base);
  }

  bool isCached(int32_t row) const override { return row < cachedRowsE; }
  Row row(int32_t row) const override;
  int32_t cachedRows() const { return cachedRowsE; }
  int64_t bytes() const { return bytesE; }

  void callback() override {}
  void clear() override;

  int64_t maxCacheBytesE = kNoLimit;
  bool skipBothClusteredE = false;
  bool skipEqualClusterIdE = false;
  bool skipUnequalClusterIdE = false;

 private:
  int64_t bytesE = 0;
  int32_t cachedRowsE = 0;
  // Each row keeps its neighbour positions and similarities side by side as pairs, so that the
  // clusterers read the cache and the clusterer cache through one row view; a row's positions
  // and similarities, its length and the byte count are those of two parallel arrays.
  std::vector<std::vector<vcr_IdxSim>> rowsE;
};

}  // namespace pictor
