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

// The densities and seeds of one cluster creation over a base whose cache holds the first rows.
// Pairs of two uncached rows are computed where they are needed.
class Seeding {
 public:
  Seeding(float threshold, float maxSimThr, vcr_CueInfoBase& base, const vcr_SimCache& cache)
      : thrE(threshold), maxSimThrE(maxSimThr), baseE(base), cacheE(cache) {}

  // Each record's weighted count of similar records and its most similar one; each pair once,
  // from the cached row when there is one.
  void addDensities() {
    const int32_t n = baseE.size();
    for (int32_t k = 0; k < n; ++k) {
      if (cacheE.isCached(k)) {
        for (const vcr_IdxSim& pair : cacheE.row(k)) {
          if (pair.simE <= thrE) continue;
          addPair(k, pair.idxE, pair.simE);
          if (!cacheE.isCached(pair.idxE)) addPair(pair.idxE, k, pair.simE);
        }
      } else {
        // The rows after an uncached one are uncached too.
        for (int32_t j = k + 1; j < n; ++j) {
          const float sim = baseE.sim(k, j);
          if (sim <= thrE) continue;
          addPair(k, j, sim);
          addPair(j, k, sim);
        }
      }
    }
  }

  // Makes the densest remaining candidates seeds, each taking the density of its neighbours out
  // of the others, and moves them to the front. Returns their number.
  int32_t sow(std::vector<int32_t>& candidates) {
    const size_t count = candidates.size();
    size_t seeds = 0;
    for (; seeds < count; ++seeds) {
      size_t densest = seeds;
      for (size_t q = seeds + 1; q < count; ++q) {
        if (density(candidates[q]) > density(candidates[densest])) densest = q;
      }
      if (density(candidates[densest]) <= vcr_kNoDensity) break;
      std::swap(candidates[seeds], candidates[densest]);
      vcr_CueInfo& seed = baseE[candidates[seeds]];
      seed.idE = static_cast<int32_t>(seeds);
      seed.poolToClusterSimE = -1.0f;
      seed.confidenceE = 1.0f;
      if (cacheE.isCached(candidates[seeds])) {
        consumeCachedNeighbours(candidates, seeds);
      } else {
        consumeComputedNeighbours(candidates, seeds);
      }
    }
    return static_cast<int32_t>(seeds);
  }

 private:
  float weight(float sim) const { return vcr_densityWeight(sim, thrE, maxSimThrE); }
  float& density(int32_t record) { return baseE[record].densityE; }

  void addPair(int32_t record, int32_t other, float sim) {
    vcr_CueInfo& info = baseE[record];
    info.densityE += weight(sim);
    if (sim > info.bestSimE) {
      info.bestSimE = sim;
      info.bestIdxE = other;
    }
  }

  // Links the record to the seed where that is its best link yet; true when the record still
  // has density to be consumed.
  bool offer(const vcr_CueInfo& seed, int32_t record, float sim) {
    vcr_CueInfo& info = baseE[record];
    if (sim > info.poolToClusterSimE) {
      info.poolToClusterSimE = sim;
      info.confidenceE = seed.confidenceE * std::min(sim, 1.0f);
      info.idE = seed.idE;
    }
    return info.densityE > vcr_kNoDensity;
  }

  // Takes a record of a cached row out: its neighbours lose what it gave them.
  void consumeCached(int32_t record) {
    density(record) = 0;
    for (const vcr_IdxSim& pair : cacheE.row(record)) {
      if (density(pair.idxE) != 0) density(pair.idxE) -= weight(pair.simE);
    }
  }

  // The same for a record of an uncached row, over the candidates after position `from`.
  void consumeComputed(int32_t record, const std::vector<int32_t>& candidates, size_t from) {
    density(record) = 0;
    for (size_t q = from; q < candidates.size(); ++q) {
      if (density(candidates[q]) != 0) {
        density(candidates[q]) -= weight(baseE.sim(record, candidates[q]));
      }
    }
  }

  void consumeCachedNeighbours(const std::vector<int32_t>& candidates, size_t position) {
    const vcr_CueInfo& seed = baseE[candidates[position]];
    for (const vcr_IdxSim& pair : cacheE.row(candidates[position])) {
      if (!offer(seed, pair.idxE, pair.simE) || pair.simE <= thrE) continue;
      if (cacheE.isCached(pair.idxE)) {
        consumeCached(pair.idxE);
      } else {
        consumeComputed(pair.idxE, candidates, position + 1);
      }
    }
  }

  // An uncached seed is compared with the later candidates. Those consumed from uncached rows
  // are taken out of the survivors afterwards.
  void consumeComputedNeighbours(const std::vector<int32_t>& candidates, size_t position) {
    const int32_t seedRecord = candidates[position];
    const vcr_CueInfo& seed = baseE[seedRecord];
    std::vector<int32_t> consumed;
    std::vector<int32_t> survivors;
    for (size_t q = position + 1; q < candidates.size(); ++q) {
      const int32_t record = candidates[q];
      const float sim = baseE.sim(seedRecord, record);
      if (!offer(seed, record, sim)) continue;
      if (sim <= thrE) {
        survivors.push_back(record);
      } else if (cacheE.isCached(record)) {
        consumeCached(record);
      } else {
        density(record) = 0;
        consumed.push_back(record);
      }
    }
    for (const int32_t survivor : survivors) {
      for (const int32_t gone : consumed) density(survivor) -= weight(baseE.sim(survivor, gone));
    }
  }

  const float thrE;
  const float maxSimThrE;
  vcr_CueInfoBase& baseE;
  const vcr_SimCache& cacheE;
};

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
  Seeding seeding(thr, maxSimThrE, base, cache);
  seeding.addDensities();
  std::vector<int32_t> candidates = vcr_candidates(base);
  const int32_t seeds = seeding.sow(candidates);
  const int32_t grown = vcr_grow(base, candidates, seeds, thr, cache);
  for (size_t q = grown; q < candidates.size(); ++q) base[candidates[q]].idE = -1;
  return vcr_refineAndRenumber(base, candidates);
}

int32_t vcr_Clusterer::assignClusters(float thr, vcr_CueInfoBase& base) const {
  vcr_SimCache cache;
  if (!fillCache(vcr_Operation::kAssign, kAssignSignature, thr, base, cache)) return -1;
  std::vector<int32_t> order;
  const int32_t clustered = vcr_linkToExistingClusters(base, order, thr, cache);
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
