// The similarity rows of the distributed clusterer. A cache can be computed in pieces: each part
// of a job fills a band of rows of the lower triangle (a partial cache), partial caches merge into
// one full-size cache, and the full cache is made symmetric before the clustering reads it.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/vcr/cue_infos.h"
#include "pictor/face_toolkit/vcr/sim_rows.h"

namespace pictor {

// (position, similarity) pairs. As a list it is kept in ascending order of similarity, so that
// the last pair is the largest.
class vcr_IdxSimArr : public ebs_Object, public ert_TmplArr<vcr_IdxSim> {
  EBS_VALUE_CLASS(vcr_IdxSimArr, ebs_Object);

 public:
  vcr_IdxSimArr() = default;

  // The position of the first pair with the index, or the size.
  int32_t find(int32_t index) const;

  // Removes and returns the last pair.
  vcr_IdxSim pop();

  // Adds the pair to a list of at most `capacity` pairs: where the list is full, in place of the
  // smallest, when the pair is larger.
  void boundedInsert(const vcr_IdxSim& pair, int32_t capacity);

  // Raises the similarity of the pair's index in the list, or inserts it bounded; nothing for an
  // empty list or a pair not above the smallest.
  void raise(const vcr_IdxSim& pair, int32_t capacity);

  void clear() override { release(); }

 private:
  void writePairs(esm_OutStream& out) const;
  void readPairs(esm_InStream& in);
};

class vcr_ClustererCache : public ebs_Object, public vcr_Callback, public vcr_SimRows {
  EBS_CLASS(vcr_ClustererCache, ebs_Object);

 public:
  vcr_ClustererCache() = default;

  // Rows `offset` .. `offset` + `count` - 1 of the lower triangle: the pairs with smaller positions
  // above the threshold, in increasing position. The band must lie within the cache's.
  void createRawCache(float threshold, const vcr_CueInfoBase& base, int32_t offset, int32_t count);

  // Part `part` of `parts` of the base's lower triangle: bands of about equal work.
  void createPartialCache(float threshold, const vcr_CueInfoBase& base, int64_t part,
                          int64_t parts);
  // The same; the pool and the thread count are ignored, since all work runs in this thread.
  void createPartialCache(float threshold, const vcr_CueInfoBase& base, int64_t part, int64_t parts,
                          const ebs_Object* threadPool, int32_t threads) {
    createPartialCache(threshold, base, part, parts);
  }

  // Takes over the rows of the other cache, which is left empty.
  void mergeFrom(vcr_ClustererCache& partial);

  // Adds the mirror of every pair; the cache must be complete.
  void symmetrize();

  // The settings stay.
  void reset();
  bool isComplete() const;

  bool isCached(int32_t row) const override;
  Row row(int32_t row) const override;

  void callback() override {}
  void clear() override;

  int32_t rows() const { return rowsE; }
  int32_t cachedOffset() const { return cachedOffsetE; }
  int32_t cachedRows() const { return cachedRowsE; }
  int64_t cachedValues() const { return cachedValuesE; }
  bool isMerging() const { return mergingE; }
  bool isSymmetric() const { return symmetricE; }
  const ebs_ObjectArr& data() const { return dataE; }

  bool skipBothClusteredE = false;
  bool skipEqualClusterIdE = false;
  bool skipUnequalClusterIdE = false;

 private:
  void checkBand() const;
  const vcr_IdxSimArr* rowPairs(int32_t row) const;

  int32_t rowsE = 0;
  int32_t cachedOffsetE = 0;
  int32_t cachedRowsE = 0;
  int64_t cachedValuesE = 0;
  bool mergingE = false;
  bool symmetricE = false;
  ebs_ObjectArr dataE;  // row r at element r - cachedOffsetE
};

}  // namespace pictor
