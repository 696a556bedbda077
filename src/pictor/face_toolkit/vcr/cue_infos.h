// The working records of the clusterers: the caller's cue infos copied into a dense base, where
// cluster, repel and attract ids are small indexes, and each record carries the values of one
// clustering. Also the rules by which two records are compared.
#pragma once

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/evc/cue_info.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

// What the similarity caches share with other helpers of the clusterers; nothing calls it.
class vcr_Callback {
 public:
  virtual ~vcr_Callback() = default;
  virtual void callback() = 0;
};

class vcr_CueInfo : public ebs_Object {
  EBS_VALUE_CLASS(vcr_CueInfo, ebs_Object);

 public:
  static constexpr int32_t kNone = -1;

  vcr_CueInfo() = default;

  // The relator's similarity; 1 more for records of one attract group, and 0 for records of one
  // repel group that do not also attract each other.
  float sim(const evc_Relator& relator, const vcr_CueInfo& other) const;

  // 32-bit hashes of the template alone and of the whole record; they identify a base.
  uint32_t tmplHash() const;
  uint32_t hash() const;

  // A record counts as clustered once it has joined a cluster.
  bool clustered() const { return poolToClusterSimE < -0.5f; }

  int32_t idE = kNone;  // cluster index in the base
  float densityE = 0;
  float poolToClusterSimE = 0;  // best similarity to a cluster so far; -1 once clustered
  float bestSimE = 0;
  int32_t bestIdxE = kNone;
  int32_t repelIdE = kNone;
  int32_t attractIdE = kNone;
  int32_t sourceIndexE = kNone;  // in the caller's evc_CueInfoArr
  float confidenceE = 0;
  const evc_Cue* cueE = nullptr;  // neither owned nor stored
};

// Which of the caller's entries a base takes.
enum vcr_IdInclusionMode : int32_t {
  vcr_INCL_ALL = 0,
  vcr_INCL_UNCLUSTERED = 1,  // those without a cluster
  vcr_INCL_CLUSTERED = 2,    // those with one
};

// After `create`, records of one repel group are contiguous, their repel ids increase along the
// array, and the records of no repel group come last.
class vcr_CueInfoBase : public ebs_Object, public ert_TmplArr<vcr_CueInfo> {
  EBS_VALUE_CLASS(vcr_CueInfoBase, ebs_Object);

 public:
  vcr_CueInfoBase() = default;

  // Fills the base from the entries that the mode selects; the relator must be set before.
  // Input cluster ids of all entries, selected or not, become the dense indexes in their order.
  void create(const evc_CueInfoArr& infos, vcr_IdInclusionMode mode);

  // Throws unless the invariant above holds and every record has a cue and the base a relator.
  void checkConsistency() const;

  // Throws for a record whose id is no index of the map, or maps to 0.
  void testIdMap(const ebs_Int64Arr& idMap) const;

  // The original id of each dense index.
  void idMap(ebs_Int64Arr& idMap) const;

  // The largest id of the records; -1 for none.
  int32_t maxIndex() const;

  // The first id of a free block of `largestIndex` + 1 new ids, at least one apart from the next
  // existing id.
  int64_t firstFreeId(int64_t largestIndex) const;

  int32_t clusterCount() const;
  bool hasRepelIds() const;

  // The range of records that share record `index`'s repel id; false when it has none.
  bool repelRange(int32_t index, int32_t& start, int32_t& count) const;

  // Whether a clustered record of `index`'s repel group is in the cluster and does not attract
  // it.
  bool repelConflict(int32_t cluster, int32_t index) const;

  uint32_t hash() const;

  // The linked similarity of two records.
  float sim(int32_t i, int32_t j) const { return (*this)[i].sim(*relatorE, (*this)[j]); }

  void clear() override { release(); }

  // Input cluster id (never 0) to the number of entries with it; sorted by id.
  ebs_ObjectISet srcIdFrqE;
  const evc_Relator* relatorE = nullptr;  // neither owned nor stored

 private:
  void writeRecords(esm_OutStream& out) const;
  void readRecords(esm_InStream& in);
};

// The mixing step of the record and base hashes.
inline uint32_t vcr_mix(uint32_t hash, uint32_t value) {
  return hash * 1664525u + value + 1013904223u;
}

}  // namespace pictor
