// Groups face templates into identity clusters by their pairwise similarities: creates clusters
// for the cues without one, assigns cues to existing clusters, and merges similar clusters.
// Similarities above the threshold are cached for as many records as a memory limit allows, and
// computed again where the cache has no row.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vcr/clustering_rules.h"
#include "pictor/face_toolkit/vcr/sim_cache.h"
#include "pictor/face_toolkit/vcr/threads.h"

namespace pictor {

class vcr_Clusterer : public evc_Clusterer {
  EBS_CLASS(vcr_Clusterer, evc_Clusterer);

 public:
  vcr_Clusterer() = default;

  // Answers that it takes a thread count, though all work runs in the calling thread.
  int32_t capabilities() const override { return 1; }
  int32_t threads() const override { return threadsE; }
  int64_t memoryLimit() const override { return memoryLimitE; }
  float minEfficiency() const override { return minCacheCoverageE; }
  void setThreads(int32_t threads) override { threadsE = threads; }
  void setMemoryLimit(int64_t bytes) override { memoryLimitE = bytes; }
  void setMinEfficiency(float coverage) override { minCacheCoverageE = coverage; }
  // The bytes of the similarity cache of the last operation.
  int64_t memoryRequired() const override { return usedMemoryE; }
  float efficiency() const override { return 0; }

  // Answered by the fallback clusterer, which must be set.
  int32_t createClusterSubSet(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                              int32_t maxSubSetSize, ebs_IntArr& indices) const override;

  // The public operations; each returns -1 when the cache covers less than min cache coverage.
  int32_t createClusters(const evc_Relator& relator, float threshold,
                         evc_CueInfoArr& infos) const override;
  int32_t assignClusters(const evc_Relator& relator, float threshold,
                         evc_CueInfoArr& infos) const override;
  int32_t mergeClusters(const evc_Relator& relator, float threshold,
                        evc_CueInfoArr& infos) const override;
  using evc_Clusterer::assignClusters;
  using evc_Clusterer::createClusters;

  // The working operations on a prepared base. Creation returns the number of clusters, the
  // others 0; all return -1 on too small a coverage, leaving the base as it was.
  int32_t createClusters(float threshold, vcr_CueInfoBase& base) const;
  int32_t assignClusters(float threshold, vcr_CueInfoBase& base) const;
  int32_t mergeClusters(float threshold, vcr_CueInfoBase& base) const;

  void clear() override { threadPoolE.clear(); }

  float minSimThrE = 0.7f;
  float maxSimThrE = 0.98f;
  int32_t threadsE = 0;
  int64_t memoryLimitE = vcr_SimCache::kNoLimit;
  float minCacheCoverageE = 0;
  ebs_ObjectRef cacheE;  // a vcr_SimCache whose settings each working cache starts from
  ebs_ObjectRef fallbackClustererE;

 private:
  // Fills the working cache; false when it covers too little.
  bool fillCache(vcr_Operation operation, const char* signature, float threshold,
                 const vcr_CueInfoBase& base, vcr_SimCache& cache) const;
  int32_t create(float threshold, vcr_CueInfoBase& base, const vcr_SimCache& cache) const;

  vcr_ThreadPool threadPoolE;
  mutable int64_t usedMemoryE = 0;
};

}  // namespace pictor
