#include "pictor/face_toolkit/vcr/sim_cache.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(vcr_SimCache);

void vcr_SimCache::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("max cache bytes =       ", &Self::maxCacheBytesE);
  s.field("skip both clustered =   ", &Self::skipBothClusteredE);
  s.field("skip equal cluster id = ", &Self::skipEqualClusterIdE);
  s.field("skip unequal cluster id = ", &Self::skipUnequalClusterIdE);
  s.equalsDerived();
}

void vcr_SimCache::clear() {
  rowsE.clear();
  bytesE = 0;
  cachedRowsE = 0;
}

vcr_SimRows::Row vcr_SimCache::row(int32_t row) const {
  if (!isCached(row)) return {nullptr, nullptr};
  const std::vector<vcr_IdxSim>& pairs = rowsE[row];
  return {pairs.data(), pairs.data() + pairs.size()};
}

void vcr_SimCache::create(float threshold, const vcr_CueInfoBase& base) {
  clear();
  const int32_t n = base.size();
  rowsE.resize(n);
  // mirrored[j]: the pairs of earlier rows that row j receives in front of its own.
  std::vector<int32_t> mirrored(n, 0);
  for (int32_t k = 0; k < n; ++k) {
    std::vector<vcr_IdxSim>& row = rowsE[k];
    row.resize(mirrored[k]);
    for (int32_t j = k + 1; j < n; ++j) {
      if (vcr_skipsPair(skipBothClusteredE, skipEqualClusterIdE, skipUnequalClusterIdE, base[k].idE,
                        base[j].idE)) {
        continue;
      }
      const float sim = base.sim(k, j);
      // Only a similarity above the threshold is kept, so a NaN one never is.
      if (!(sim > threshold)) continue;
      row.push_back({j, sim});
      ++mirrored[j];
    }
    bytesE += 8 * static_cast<int64_t>(row.size());
    cachedRowsE = k + 1;
    if (maxCacheBytesE != kNoLimit && bytesE > maxCacheBytesE) break;
  }
  std::vector<int32_t> filled(n, 0);
  for (int32_t k = 0; k < cachedRowsE; ++k) {
    std::vector<vcr_IdxSim>& row = rowsE[k];
    for (size_t p = mirrored[k]; p < row.size(); ++p) {
      const vcr_IdxSim pair = row[p];
      if (pair.idxE < cachedRowsE) rowsE[pair.idxE][filled[pair.idxE]++] = {k, pair.simE};
    }
  }
}

}  // namespace pictor
