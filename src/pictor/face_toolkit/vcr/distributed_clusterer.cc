#include "pictor/face_toolkit/vcr/distributed_clusterer.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr const char* kCreateCacheSignature =
    "bool vcr_DistributedClusterer::createCache( float thrA, const vcr_CueInfoBase& "
    "cueInfoBaseA, const ebs_String& cacheFunctionA, vcr_ClustererCache& cacheA ) const";

// The bounded best list of the fast growth.
constexpr int32_t kBestListCapacity = 64;

}  // namespace

EBS_DEFINE_CLASS(vcr_DistributedClusterer);

void vcr_DistributedClusterer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("min sim thr =        ", &Self::minSimThrE);
  s.field("max sim thr =        ", &Self::maxSimThrE);
  s.field("threads =            ", &Self::threadsE);
  s.field("cache =              ", &Self::cacheE);
  s.field("fallback clusterer = ", &Self::fallbackClustererE);
  s.afterAssign([](Self& self, const Self& source) { self.processorE = source.processorE; });
}

int32_t vcr_DistributedClusterer::createClusterSubSet(const ebs_ObjectCollection& cues,
                                                      const evc_Relator& relator,
                                                      int32_t maxSubSetSize,
                                                      ebs_IntArr& indices) const {
  return vcr_fallbackClusterSubSet(
      fallbackClustererE, "int32 vcr_DistributedClusterer::createClusterSubSet( .... ) const", cues,
      relator, maxSubSetSize, indices);
}

int32_t vcr_DistributedClusterer::run(vcr_Operation operation, const char* function,
                                      const evc_Relator& relator, float threshold,
                                      evc_CueInfoArr& infos) const {
  return vcr_runOnInfos(operation, relator, vcr_threshold(threshold, minSimThrE), infos,
                        [&](float thr, vcr_CueInfoBase& base) {
                          const auto cache = ert_make<vcr_ClustererCache>();
                          if (!createCache(thr, base, function, cache)) return -1;
                          switch (operation) {
                            case vcr_Operation::kCreate:
                              return createClusters(thr, base, *cache);
                            case vcr_Operation::kAssign:
                              return assignClusters(thr, base, *cache);
                            case vcr_Operation::kMerge:
                              break;
                          }
                          return mergeClusters(thr, base, *cache);
                        });
}

int32_t vcr_DistributedClusterer::createClusters(const evc_Relator& relator, float threshold,
                                                 evc_CueInfoArr& infos) const {
  return run(vcr_Operation::kCreate, "createClusters", relator, threshold, infos);
}

int32_t vcr_DistributedClusterer::assignClusters(const evc_Relator& relator, float threshold,
                                                 evc_CueInfoArr& infos) const {
  return run(vcr_Operation::kAssign, "assignClusters", relator, threshold, infos);
}

int32_t vcr_DistributedClusterer::mergeClusters(const evc_Relator& relator, float threshold,
                                                evc_CueInfoArr& infos) const {
  return run(vcr_Operation::kMerge, "mergeClusters", relator, threshold, infos);
}

bool vcr_DistributedClusterer::createCache(float threshold, const vcr_CueInfoBase& base,
                                           const char* function,
                                           const ert_TmplPtr<vcr_ClustererCache>& shared) const {
  if (!cacheE.empty()) {
    const auto* settings = cacheE.as<vcr_ClustererCache>();
    if (!settings) {
      throw ert_Error("%s:\ninvalid cache object (%s)", kCreateCacheSignature,
                      cacheE.get()->className());
    }
    shared->assignFrom(*settings);
  }
  const vcr_DistributedClustererJob job(threshold, base, function, &threadPoolE, threadsE);
  vcr_DistributedClustererJobResult result(shared);
  if (processorE) {
    if (!processorE->process(job, result)) return false;
  } else {
    job.runWhole(result);
  }
  if (result.jobIdE != job.jobIdE) {
    throw ert_Error("%s:\njob ids differ (%lli vs. %lli)\n", kCreateCacheSignature, job.jobIdE,
                    result.jobIdE);
  }
  if (!(result.functionNameE == job.functionNameE)) {
    throw ert_Error("%s:\nfunction names differ (%s vs. %s)\n", kCreateCacheSignature,
                    job.functionNameE.c_str(), result.functionNameE.c_str());
  }
  if (!shared->isComplete()) throw ert_Error("%s:\ncache is incomplete", kCreateCacheSignature);
  // The rows index the base's records.
  if (shared->rows() != base.size()) {
    throw ert_Error("%s:\ncache rows (%i) differ from the records (%i)", kCreateCacheSignature,
                    shared->rows(), base.size());
  }
  shared->symmetrize();
  usedMemoryE = shared->cachedValues() * 8;
  return true;
}

int32_t vcr_DistributedClusterer::createClusters(float thr, vcr_CueInfoBase& base,
                                                 const vcr_ClustererCache& cache) const {
  addDensities(thr, base, cache);
  std::vector<int32_t> candidates = vcr_candidates(base);
  const int32_t seeds = sow(thr, base, cache, candidates);
  grow(base, candidates, seeds, thr, cache);
  for (const int32_t i : candidates) {
    if (!base[i].clustered()) base[i].idE = -1;
  }
  return vcr_refineAndRenumber(base, candidates);
}

void vcr_DistributedClusterer::addDensities(float thr, vcr_CueInfoBase& base,
                                            const vcr_ClustererCache& cache) const {
  // Every row is complete: each record counts its own row.
  for (int32_t i = 0; i < base.size(); ++i) {
    vcr_CueInfo& record = base[i];
    for (const vcr_IdxSim& pair : cache.row(i)) {
      if (pair.simE <= thr) continue;
      record.densityE += vcr_densityWeight(pair.simE, thr, maxSimThrE);
      if (pair.simE > record.bestSimE) {
        record.bestSimE = pair.simE;
        record.bestIdxE = pair.idxE;
      }
    }
  }
}

int32_t vcr_DistributedClusterer::sow(float thr, vcr_CueInfoBase& base,
                                      const vcr_ClustererCache& cache,
                                      std::vector<int32_t>& candidates) const {
  const auto weight = [&](float sim) { return vcr_densityWeight(sim, thr, maxSimThrE); };
  std::vector<int32_t> open = candidates;
  for (int32_t cluster = 0; cluster < static_cast<int32_t>(candidates.size()); ++cluster) {
    for (size_t k = 0; k < open.size();) {
      if (base[open[k]].densityE == 0) {
        open[k] = open.back();
        open.pop_back();
      } else {
        ++k;
      }
    }
    if (open.empty()) break;
    int32_t seed = open[0];
    for (const int32_t record : open) {
      if (base[record].densityE > base[seed].densityE) seed = record;
    }
    if (base[seed].densityE <= vcr_kNoDensity) break;
    vcr_CueInfo& seedRecord = base[seed];
    seedRecord.idE = cluster;
    seedRecord.confidenceE = 1.0f;
    seedRecord.poolToClusterSimE = -1.0f;
    seedRecord.densityE = 0;
    // Every pair of the cache is above the threshold: each neighbour with density is consumed.
    for (const vcr_IdxSim& pair : cache.row(seed)) {
      vcr_CueInfo& record = base[pair.idxE];
      if (pair.simE > record.poolToClusterSimE) {
        record.poolToClusterSimE = pair.simE;
        record.confidenceE = seedRecord.confidenceE * std::min(pair.simE, 1.0f);
        record.idE = cluster;
      }
      if (record.densityE > vcr_kNoDensity) {
        record.densityE = 0;
        for (const vcr_IdxSim& second : cache.row(pair.idxE)) {
          if (base[second.idxE].densityE != 0) base[second.idxE].densityE -= weight(second.simE);
        }
      }
    }
  }
  // The seeds go first, in their order among the candidates.
  const auto seeds = std::stable_partition(candidates.begin(), candidates.end(),
                                           [&](int32_t i) { return base[i].clustered(); });
  return static_cast<int32_t>(seeds - candidates.begin());
}

int32_t vcr_DistributedClusterer::grow(vcr_CueInfoBase& base, std::vector<int32_t>& order,
                                       int32_t prefix, float threshold,
                                       const vcr_ClustererCache& cache) const {
  if (base.hasRepelIds()) return vcr_grow(base, order, prefix, threshold, cache);
  return growFast(base, order, prefix, threshold, cache);
}

int32_t vcr_DistributedClusterer::growFast(vcr_CueInfoBase& base, std::vector<int32_t>& order,
                                           int32_t prefix, float threshold,
                                           const vcr_ClustererCache& cache) const {
  vcr_IdxSimArr best;
  const int32_t n = static_cast<int32_t>(order.size());
  while (prefix < n) {
    if (best.empty()) {
      for (const int32_t record : order) {
        if (base[record].poolToClusterSimE >= threshold) {
          best.boundedInsert({record, base[record].poolToClusterSimE}, kBestListCapacity);
        }
      }
      if (best.empty()) break;
    }
    vcr_CueInfo& joined = base[best.pop().idxE];
    joined.poolToClusterSimE = -1.0f;
    for (const vcr_IdxSim& pair : cache.row(static_cast<int32_t>(&joined - base.begin()))) {
      vcr_CueInfo& record = base[pair.idxE];
      if (record.clustered() || pair.simE <= record.poolToClusterSimE) continue;
      record.idE = joined.idE;
      record.poolToClusterSimE = pair.simE;
      record.confidenceE = joined.confidenceE * std::min(pair.simE, 1.0f);
      if (!best.empty() && pair.simE > best[0].simE) best.raise(pair, kBestListCapacity);
    }
    ++prefix;
  }
  return prefix;
}

int32_t vcr_DistributedClusterer::assignClusters(float thr, vcr_CueInfoBase& base,
                                                 const vcr_ClustererCache& cache) const {
  std::vector<int32_t> order;
  const int32_t clustered = vcr_linkToExistingClusters(base, order, thr, cache);
  grow(base, order, clustered, thr, cache);
  for (vcr_CueInfo& record : base) {
    if (!record.clustered()) record.idE = -1;
  }
  return 0;
}

int32_t vcr_DistributedClusterer::mergeClusters(float thr, vcr_CueInfoBase& base,
                                                const vcr_ClustererCache& cache) const {
  const int64_t outerBytes = usedMemoryE;
  for (int32_t j = 0; j < base.size(); ++j) {
    for (const vcr_IdxSim& pair : cache.row(j)) {
      if (pair.idxE >= j) continue;
      const float weight = vcr_densityWeight(pair.simE, thr, maxSimThrE);
      base[pair.idxE].densityE += weight;
      base[j].densityE += weight;
    }
  }
  const std::vector<int32_t> representatives =
      vcr_representatives(base,
                          "int32 vcr_DistributedClusterer::mergeClusters( float thrA, "
                          "vcr_CueInfoBase& cueInfoBaseA, const vcr_ClustererCache& cacheA ) "
                          "const");
  vcr_CueInfoBase copies;
  vcr_representativeBase(base, representatives, copies);
  const auto copiesCache = ert_make<vcr_ClustererCache>();
  const bool cached = createCache(thr, copies, "createClusters", copiesCache);
  usedMemoryE = std::max(outerBytes, usedMemoryE);
  if (!cached || createClusters(thr, copies, *copiesCache) < 0) return -1;
  vcr_mapMergedClusters(base, copies);
  return 0;
}

}  // namespace pictor
