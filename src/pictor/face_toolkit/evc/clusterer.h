// The interfaces for grouping the cues of one person and for searching a gallery. What a class
// does not support throws an error that names the missing capability.
#pragma once

#include "pictor/face_toolkit/evc/cue_info.h"

namespace pictor {

class ebs_Processor;

// A subclass provides createClusterSubSet and at least one form of createClusters.
class evc_Clusterer : public ebs_Object {
  EBS_CLASS(evc_Clusterer, ebs_Object);

 public:
  static constexpr int64_t kNoMemoryLimit = -1;

  evc_Clusterer() = default;

  // 1 for a clusterer that can use several threads.
  virtual int32_t capabilities() const { return 0; }

  virtual int32_t threads() const { return 1; }
  virtual int64_t memoryLimit() const { return kNoMemoryLimit; }
  virtual float minEfficiency() const { return 0; }
  virtual void setThreads(int32_t threads);
  virtual void setMemoryLimit(int64_t bytes);
  virtual void setMinEfficiency(float efficiency);

  // -1 when unknown.
  virtual int64_t memoryRequired() const { return -1; }
  virtual float efficiency() const { return -1; }

  virtual void prepare() {}

  // Whether the work can be handed to a processor, which stays the caller's.
  virtual bool supportsProcessor() const { return false; }
  virtual void setProcessor(ebs_Processor* processor);

  // `clusterIds` has each cue's cluster, or -1, before and after. This base runs the forms on
  // records, and supports no size limit.
  virtual int32_t createClusters(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                 ebs_IntArr& clusterIds, float threshold = -1,
                                 int32_t maxClusterSize = -1) const;
  virtual int32_t assignClusters(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                 ebs_IntArr& clusterIds, float threshold) const;

  // Chooses the cues that best represent a cluster.
  virtual int32_t createClusterSubSet(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                      int32_t maxSubSetSize, ebs_IntArr& indices) const = 0;

  virtual int32_t createClusters(const evc_Relator& relator, float threshold,
                                 evc_CueInfoArr& infos) const;
  virtual int32_t assignClusters(const evc_Relator& relator, float threshold,
                                 evc_CueInfoArr& infos) const;
  virtual int32_t mergeClusters(const evc_Relator& relator, float threshold,
                                evc_CueInfoArr& infos) const;
};

// The similarity of a cluster of cues to another cluster, or of one cue to a cluster.
class evc_ClusterRelator : public ebs_Object {
  EBS_CLASS(evc_ClusterRelator, ebs_Object);

 public:
  evc_ClusterRelator() = default;

  virtual float sim(const evc_Relator& relator, const ebs_ObjectCollection& cluster1,
                    const ebs_ObjectCollection& cluster2) const = 0;
  virtual float sim(const evc_Relator& relator, const evc_Cue& cue,
                    const ebs_ObjectCollection& cluster) const = 0;
};

class evc_Searcher : public ebs_Object {
  EBS_CLASS(evc_Searcher, ebs_Object);

 public:
  evc_Searcher() = default;

  // Sets the gallery, and the relator to search it with.
  virtual void assign(const ebs_ObjectCollection& cues, const evc_Relator& relator);

  // One step of building the search structure; 0 when nothing is left to do. `progress`, if given,
  // gets a value from 0 to 1.
  virtual int32_t clusterStep(float* progress);

  virtual void saveClusterData(esm_OutStream& out) const {}
  virtual void loadClusterData(esm_InStream& in) {}

  // The gallery's `size` best matches.
  virtual int32_t search(const evc_Cue& probe, int32_t size, ebs_IntArr& indices,
                         ebs_FloatArr& similarities) const;
};

}  // namespace pictor
