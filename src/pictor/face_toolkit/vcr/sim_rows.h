// What the clustering rules read of a similarity cache: rows of (position, linked similarity)
// pairs. A cached row lists every other record above the cache's threshold, subject to its skip
// settings; the rules compute what an uncached row would hold.
#pragma once

#include <cstdint>

namespace pictor {

struct vcr_IdxSim {
  int32_t idxE = 0;  // position of the other record in the base
  float simE = 0;

  bool operator==(const vcr_IdxSim& other) const {
    return idxE == other.idxE && simE == other.simE;
  }
};

class vcr_SimRows {
 public:
  struct Row {
    const vcr_IdxSim* first;
    const vcr_IdxSim* last;
    const vcr_IdxSim* begin() const { return first; }
    const vcr_IdxSim* end() const { return last; }
  };

  virtual ~vcr_SimRows() = default;
  virtual bool isCached(int32_t row) const = 0;
  // Empty for a row that is not cached.
  virtual Row row(int32_t row) const = 0;
};

// Whether a cache with these settings leaves out the pair of records with the cluster indexes.
inline bool vcr_skipsPair(bool skipBothClustered, bool skipEqualClusterId,
                          bool skipUnequalClusterId, int32_t id1, int32_t id2) {
  return (skipEqualClusterId && id1 == id2) || (skipUnequalClusterId && id1 != id2) ||
         (skipBothClustered && id1 != -1 && id2 != -1);
}

}  // namespace pictor
