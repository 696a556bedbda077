// The face clusterer's rules over a complete similarity cache that a job computes first. The job
// runs in the calling thread, or goes to a processor that may cut it into parts and run them
// elsewhere; either way the clustering then reads every similarity from the cache.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vcr/clustering_rules.h"
#include "pictor/face_toolkit/vcr/jobs.h"

namespace pictor {

class vcr_DistributedClusterer : public evc_Clusterer {
  EBS_CLASS(vcr_DistributedClusterer, evc_Clusterer);

 public:
  vcr_DistributedClusterer() = default;

  // Answers that it takes a thread count, though all work runs in the calling thread.
  int32_t capabilities() const override { return 1; }
  int32_t threads() const override { return threadsE; }
  void setThreads(int32_t threads) override { threadsE = threads; }
  float minEfficiency() const override { return 1.0f; }
  float efficiency() const override { return 1.0f; }
  // The bytes of the last complete cache: 8 for each stored pair.
  int64_t memoryRequired() const override { return usedMemoryE; }

  bool supportsProcessor() const override { return true; }
  // The processor stays the caller's; null removes it.
  void setProcessor(ebs_Processor* processor) override { processorE = processor; }

  int32_t createClusterSubSet(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                              int32_t maxSubSetSize, ebs_IntArr& indices) const override;

  // As those of vcr_Clusterer; -1 also when the processor does not do the job.
  int32_t createClusters(const evc_Relator& relator, float threshold,
                         evc_CueInfoArr& infos) const override;
  int32_t assignClusters(const evc_Relator& relator, float threshold,
                         evc_CueInfoArr& infos) const override;
  int32_t mergeClusters(const evc_Relator& relator, float threshold,
                        evc_CueInfoArr& infos) const override;
  using evc_Clusterer::assignClusters;
  using evc_Clusterer::createClusters;

  // Builds the complete, symmetric cache of the base for the function ("createClusters",
  // "assignClusters" or "mergeClusters") by a job, which writes into the given cache. False when
  // the processor does not do the job.
  bool createCache(float threshold, const vcr_CueInfoBase& base, const char* function,
                   const ert_TmplPtr<vcr_ClustererCache>& cache) const;

  // The working operations on a prepared base and its complete cache.
  int32_t createClusters(float threshold, vcr_CueInfoBase& base,
                         const vcr_ClustererCache& cache) const;
  int32_t assignClusters(float threshold, vcr_CueInfoBase& base,
                         const vcr_ClustererCache& cache) const;
  int32_t mergeClusters(float threshold, vcr_CueInfoBase& base,
                        const vcr_ClustererCache& cache) const;

  float minSimThrE = 0.7f;
  float maxSimThrE = 0.98f;
  int32_t threadsE = 0;
  ebs_ObjectRef cacheE;  // a vcr_ClustererCache that each working cache starts from
  ebs_ObjectRef fallbackClustererE;

 private:
  int32_t run(vcr_Operation operation, const char* function, const evc_Relator& relator,
              float threshold, evc_CueInfoArr& infos) const;
  void addDensities(float threshold, vcr_CueInfoBase& base, const vcr_ClustererCache& cache) const;
  // Makes seeds of the densest candidates and moves them to the front; returns their number.
  int32_t sow(float threshold, vcr_CueInfoBase& base, const vcr_ClustererCache& cache,
              std::vector<int32_t>& candidates) const;
  // Grows the clusters of the prefix of `order` without repel groups to heed; returns the
  // number of clustered records.
  int32_t growFast(vcr_CueInfoBase& base, std::vector<int32_t>& order, int32_t prefix,
                   float threshold, const vcr_ClustererCache& cache) const;
  int32_t grow(vcr_CueInfoBase& base, std::vector<int32_t>& order, int32_t prefix, float threshold,
               const vcr_ClustererCache& cache) const;

  vcr_ThreadPool threadPoolE;
  ebs_Processor* processorE = nullptr;
  mutable int64_t usedMemoryE = 0;
};

}  // namespace pictor
