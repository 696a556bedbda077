// The similarity rows of a distributed clustering as a job: it carries the cue-info base with its
// cues, the relator, the threshold and the clustering function, can be cut into parts that run
// elsewhere (jobs and results stream like every toolkit object), and its results merge into one
// cache.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ebs/processing/job.h"
#include "pictor/face_toolkit/vcr/clusterer_cache.h"
#include "pictor/face_toolkit/vcr/threads.h"

namespace pictor {

class vcr_DistributedClustererJobResult : public ebs_JobResult {
  EBS_CLASS(vcr_DistributedClustererJobResult, ebs_JobResult);

 public:
  vcr_DistributedClustererJobResult();
  // A result that runs write straight into the caller's cache, which is left as it is here.
  explicit vcr_DistributedClustererJobResult(ert_TmplPtr<vcr_ClustererCache> cache);

  int64_t jobId() const override { return jobIdE; }
  void reset() override;
  // Merges a copy of this result's cache into the other result, which takes this result's job
  // unless it has one; the jobs must agree.
  void mergeTo(ebs_JobResult& result) const override;
  // The same with this result's own cache, which ends empty.
  void mergeToAndReset(ebs_JobResult& result) override;

  vcr_ClustererCache& cache() { return cacheE.object<vcr_ClustererCache>(); }
  const vcr_ClustererCache& cache() const { return cacheE.object<vcr_ClustererCache>(); }

  int64_t jobIdE = 0;
  ebs_String functionNameE;

 private:
  void mergeInto(ebs_JobResult& result, vcr_ClustererCache& cache) const;

  ebs_ObjectRef cacheE;
};

class vcr_DistributedClustererJob : public ebs_Job {
  EBS_CLASS(vcr_DistributedClustererJob, ebs_Job);

 public:
  vcr_DistributedClustererJob() = default;
  // A job over the caller's base, which must outlive it. The job id hashes the base, the
  // threshold and the function ("createClusters", "assignClusters" or "mergeClusters").
  vcr_DistributedClustererJob(float threshold, const vcr_CueInfoBase& base,
                              const ebs_String& functionName, const vcr_ThreadPool* threadPool,
                              int32_t threads);

  int64_t jobId() const override { return jobIdE; }
  // Records squared per part; -1 without a base.
  double cost() const override;
  const ebs_ClassId& resultClassId() const override;
  int64_t sizeEstimate() const override { return -1; }
  int64_t resultSizeEstimate() const override { return -1; }

  // Part `part` of `parts` of this job; parts nest.
  void createPartialJob(int64_t part, int64_t parts, ebs_Job& job) const override;

  // Fills the result's cache with the rows of the part.
  void run(int64_t part, int64_t parts, ebs_JobResult& result) const override;

  // Gives a relator that needs its parent the plug-in.
  void setPlugin(ebs_Object* plugin) override;

  // The base that a read or copied job owns; throws for a job that owns none.
  vcr_CueInfoBase& cueInfoBase();
  const vcr_CueInfoBase* base() const { return cueInfoBaseE; }

  int64_t jobIdE = 0;
  ebs_String functionNameE;
  float thrE = 0;
  int32_t threadsE = 0;
  int64_t jobPartE = 0;
  int64_t jobPartsE = 1;

 private:
  void writeBase(esm_OutStream& out) const;
  void readBase(esm_InStream& in);
  void writeRelator(esm_OutStream& out) const;
  void afterCopy(const vcr_DistributedClustererJob& source);
  void linkOwnBase();

  ebs_ObjectRef cueInfoBaseRefE;  // the base of a read or copied job
  ebs_ObjectArr cueArrE;          // its cues
  ebs_ObjectRef relatorRefE;      // its relator
  const vcr_ThreadPool* threadPoolE = nullptr;
  vcr_ThreadPool ownThreadPoolE;
  const vcr_CueInfoBase* cueInfoBaseE = nullptr;
};

}  // namespace pictor
