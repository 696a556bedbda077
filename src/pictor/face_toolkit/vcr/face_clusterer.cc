#include "pictor/face_toolkit/vcr/face_clusterer.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr const char* kCreateSignature =
    "int32 vcr_Clusterer::createClusters( float thrA, vcr_CueInfoBase& cueInfoBaseA ) const";
constexpr const char* kAssignSignature =
    "int32 vcr_Clusterer::assignClusters( float thrA, vcr_CueInfoBase& cueInfoBaseA ) const";
constexpr const char* kMergeSignature =
    "int32 vcr_Clusterer::mergeClusters( float thrA, vcr_CueInfoBase& cueInfoBaseA ) const";

// What a record of an uncached row contributes to the density of the candidates from `from` on.
void removeUncachedContribution(vcr_CueInfoBase& base, int32_t consumed,
                                const std::vector<int32_t>& candidates, size_t from, float thr,
                                float maxSimThr) {
  for (size_t q = from; q < candidates.size(); ++q) {
    vcr_CueInfo& other = base[candidates[q]];
    if (other.densityE != 0) {
      other.densityE -= vcr_densityWeight(base.sim(consumed, candidates[q]), thr, maxSimThr);
    }
  }
}

}  // namespace

EBS_DEFINE_CLASS(vcr_Clusterer);

void vcr_Clusterer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("min sim thr =        ", &Self::minSimThrE);
  s.field("max sim thr =        ", &Self::maxSimThrE);
  s.field("threads =            ", &Self::threadsE);
  s.field("memory limit =       ", &Self::memoryLimitE);
  s.field("min cache coverage = ", &Self::minCacheCoverageE);
  s.field("cache =              ", &Self::cacheE);
  s.field("fallback clusterer = ", &Self::fallbackClustererE);
}

int32_t vcr_Clusterer::createClusterSubSet(const ebs_ObjectCollection& cues,
                                           const evc_Relator& relator, int32_t maxSubSetSize,
                                           ebs_IntArr& indices) const {
  return vcr_fallbackClusterSubSet(fallbackClustererE,
                                   "int32 vcr_Clusterer::createClusterSubSet( .... ) const", cues,
                                   relator, maxSubSetSize, indices);
}

int32_t vcr_Clusterer::createClusters(const evc_Relator& relator, float threshold,
                                      evc_CueInfoArr& infos) const {
  return vcr_runOnInfos(
      vcr_Operation::kCreate, relator, vcr_threshold(threshold, minSimThrE), infos,
      [this](float thr, vcr_CueInfoBase& base) { return createClusters(thr, base); });
}

int32_t vcr_Clusterer::assignClusters(const evc_Relator& relator, float threshold,
                                      evc_CueInfoArr& infos) const {
  return vcr_runOnInfos(
      vcr_Operation::kAssign, relator, vcr_threshold(threshold, minSimThrE), infos,
      [this](float thr, vcr_CueInfoBase& base) { return assignClusters(thr, base); });
}

int32_t vcr_Clusterer::mergeClusters(const evc_Relator& relator, float threshold,
                                     evc_CueInfoArr& infos) const {
  return vcr_runOnInfos(
      vcr_Operation::kMerge, relator, vcr_threshold(threshold, minSimThrE), infos,
      [this](float thr, vcr_CueInfoBase& base) { return mergeClusters(thr, base); });
}

bool vcr_Clusterer::fillCache(vcr_Operation operation, const char* signature, float threshold,
                              const vcr_CueInfoBase& base, vcr_SimCache& cache) const {
  if (!cacheE.empty()) {
    const auto* settings = cacheE.as<vcr_SimCache>();
    if (!settings)
      throw ert_Error("%s:\ninvalid cache object (%s)", signature, cacheE.get()->className());
    cache = *settings;
  }
  cache.maxCacheBytesE = memoryLimitE;
  if (operation == vcr_Operation::kAssign) cache.skipBothClusteredE = true;
  if (operation == vcr_Operation::kMerge) cache.skipUnequalClusterIdE = true;
  cache.create(threshold, base);
  usedMemoryE = cache.bytes();
  const float coverage = static_cast<float>(cache.cachedRows()) / std::max(1, base.size());
  return coverage >= minCacheCoverageE;
}

int32_t vcr_Clusterer::createClusters(float threshold, vcr_CueInfoBase& base) const {
  vcr_SimCache cache;
  if (!fillCache(vcr_Operation::kCreate, kCreateSignature, threshold, base, cache)) return -1;
  return create(threshold, base, cache);
}

int32_t vcr_Clusterer::create(float thr, vcr_CueInfoBase& base, const vcr_SimCache& cache) const {
  const int32_t n = base.size();
  const auto weight = [&](float sim) { return vcr_densityWeight(sim, thr, maxSimThrE); };
  const auto addPair = [&](int32_t a, int32_t b, float sim) {
    base[a].densityE += weight(sim);
    if (sim > base[a].bestSimE) {
      base[a].bestSimE = sim;
      base[a].bestIdxE = b;
    }
  };
  // Density: each pair once, from the cached row when there is one.
  for (int32_t k = 0; k < n; ++k) {
    if (cache.isCached(k)) {
      for (const vcr_IdxSim& pair : cache.row(k)) {
        if (pair.simE <= thr) continue;
        addPair(k, pair.idxE, pair.simE);
        if (!cache.isCached(pair.idxE)) addPair(pair.idxE, k, pair.simE);
      }
    } else {
      for (int32_t j = k + 1; j < n; ++j) {
        if (cache.isCached(j)) continue;  // counted from row j
        const float sim = base.sim(k, j);
        if (sim <= thr) continue;
        addPair(k, j, sim);
        addPair(j, k, sim);
      }
    }
  }

  std::vector<int32_t> candidates;
  for (int32_t k = 0; k < n; ++k) {
    if (base[k].densityE > 0) candidates.push_back(k);
  }
  const size_t count = candidates.size();
  size_t seeds = 0;
  for (; seeds < count; ++seeds) {
    size_t densest = seeds;
    for (size_t q = seeds + 1; q < count; ++q) {
      if (base[candidates[q]].densityE > base[candidates[densest]].densityE) densest = q;
    }
    if (base[candidates[densest]].densityE <= vcr_kNoDensity) break;
    std::swap(candidates[seeds], candidates[densest]);
    const int32_t seed = candidates[seeds];
    vcr_CueInfo& seedRecord = base[seed];
    seedRecord.idE = static_cast<int32_t>(seeds);
    seedRecord.poolToClusterSimE = -1.0f;
    seedRecord.confidenceE = 1.0f;

    // Tells a record about the seed; true when it has density to be consumed.
    const auto offerSeed = [&](int32_t j, float sim) {
      vcr_CueInfo& record = base[j];
      if (sim > record.poolToClusterSimE) {
        record.poolToClusterSimE = sim;
        record.confidenceE = seedRecord.confidenceE * std::min(sim, 1.0f);
        record.idE = seedRecord.idE;
      }
      return record.densityE > vcr_kNoDensity;
    };
    // Takes a record's density out of its cached neighbours.
    const auto consumeCached = [&](int32_t j) {
      base[j].densityE = 0;
      for (const vcr_IdxSim& pair : cache.row(j)) {
        if (base[pair.idxE].densityE != 0) base[pair.idxE].densityE -= weight(pair.simE);
      }
    };
    if (cache.isCached(seed)) {
      for (const vcr_IdxSim& pair : cache.row(seed)) {
        if (!offerSeed(pair.idxE, pair.simE) || pair.simE <= thr) continue;
        if (cache.isCached(pair.idxE)) {
          consumeCached(pair.idxE);
        } else {
          base[pair.idxE].densityE = 0;
          removeUncachedContribution(base, pair.idxE, candidates, seeds + 1, thr, maxSimThrE);
        }
      }
    } else {
      std::vector<int32_t> consumed;
      std::vector<int32_t> survivors;
      for (size_t q = seeds + 1; q < count; ++q) {
        const int32_t j = candidates[q];
        const float sim = base.sim(seed, j);
        if (!offerSeed(j, sim)) continue;
        if (sim <= thr) {
          survivors.push_back(j);
        } else if (cache.isCached(j)) {
          consumeCached(j);
        } else {
          base[j].densityE = 0;
          consumed.push_back(j);
        }
      }
      for (const int32_t survivor : survivors) {
        for (const int32_t gone : consumed)
          base[survivor].densityE -= weight(base.sim(survivor, gone));
      }
    }
  }

  const int32_t grown = vcr_grow(base, candidates, static_cast<int32_t>(seeds), thr, cache);
  for (size_t q = grown; q < count; ++q) base[candidates[q]].idE = -1;
  return vcr_refineAndRenumber(base, candidates);
}

int32_t vcr_Clusterer::assignClusters(float thr, vcr_CueInfoBase& base) const {
  vcr_SimCache cache;
  if (!fillCache(vcr_Operation::kAssign, kAssignSignature, thr, base, cache)) return -1;
  std::vector<int32_t> order;
  const int32_t clustered = vcr_orderByCluster(base, order);
  for (int32_t q = 0; q < clustered; ++q) {
    base[order[q]].poolToClusterSimE = -1.0f;
    base[order[q]].confidenceE = 1.0f;
  }
  for (size_t q = clustered; q < order.size(); ++q) {
    vcr_linkToClusters(base, order[q], order, clustered - 1, thr, cache);
  }
  const int32_t grown = vcr_grow(base, order, clustered, thr, cache);
  for (size_t q = grown; q < order.size(); ++q) base[order[q]].idE = -1;
  return 0;
}

int32_t vcr_Clusterer::mergeClusters(float thr, vcr_CueInfoBase& base) const {
  vcr_SimCache cache;
  if (!fillCache(vcr_Operation::kMerge, kMergeSignature, thr, base, cache)) return -1;
  const int64_t outerBytes = usedMemoryE;
  for (int32_t j = 0; j < base.size(); ++j) {
    const auto add = [&](int32_t i, float sim) {
      const float weight = vcr_densityWeight(sim, thr, maxSimThrE);
      base[i].densityE += weight;
      base[j].densityE += weight;
    };
    if (cache.isCached(j)) {
      for (const vcr_IdxSim& pair : cache.row(j)) {
        if (pair.idxE < j) add(pair.idxE, pair.simE);
      }
    } else {
      for (int32_t i = 0; i < j; ++i) {
        if (base[i].idE == base[j].idE) add(i, base.sim(j, i));
      }
    }
  }
  const std::vector<int32_t> representatives = vcr_representatives(
      base,
      "int32 vcr_Clusterer::mergeClusters( float thrA, vcr_CueInfoBase& cueInfoBaseA ) const");
  vcr_CueInfoBase copies;
  vcr_representativeBase(base, representatives, copies);
  const int32_t created = createClusters(thr, copies);
  usedMemoryE = std::max(outerBytes, usedMemoryE);
  if (created < 0) return -1;
  vcr_mapMergedClusters(base, copies);
  return 0;
}

}  // namespace pictor
