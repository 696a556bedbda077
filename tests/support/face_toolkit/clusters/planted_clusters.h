// Cues with a known grouping, for tests of clusterers: a relator looks their similarities up in
// a table that is high inside a planted cluster and low across clusters.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/evc/cue_info.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace test_support {

// Each cue is an evc_FloatCue whose only component is its position; the relator compares two
// cues by the table entry of their positions, and counts its calls.
class TableRelator : public pictor::evc_Relator {
  EBS_CLASS(TableRelator, pictor::evc_Relator);

 public:
  TableRelator() = default;

  float sim(const pictor::evc_Cue& cue1, const pictor::evc_Cue& cue2) const override;
  uint32_t imageStamp(const pictor::evc_Cue& cue) const override;

  // The entry of the two cues, both ways.
  void set(int32_t i, int32_t j, float sim);
  float get(int32_t i, int32_t j) const { return simsE[size_t(i) * sizeE + j]; }

  int32_t sizeE = 0;
  std::vector<float> simsE;       // sizeE * sizeE
  std::vector<uint32_t> stampsE;  // one per cue, or empty for none
  mutable int64_t callsE = 0;
};

struct TableCues {
  pictor::ebs_ObjectArr cues;
  TableRelator relator;
};

// `count` cues whose similarities are all `fill`, 1 on the diagonal.
TableCues MakeTableCues(int32_t count, float fill = 0.0f);

struct PlantedClusters : TableCues {
  std::vector<int32_t> truth;  // each cue's planted cluster
};

// Clusters of the given sizes, their cues in random order: similarities inside a cluster are
// drawn from [0.8, 0.95], across clusters from [0.0, 0.5].
PlantedClusters MakePlantedClusters(const std::vector<int32_t>& sizes, uint32_t seed);

// Whether cues are together exactly where the truth has them together; a cue without a cluster
// (a negative id) never matches.
bool SamePartition(const std::vector<int64_t>& ids, const std::vector<int32_t>& truth);

// Cue infos of the cues, with the given input cluster ids (0 for none) in front.
pictor::evc_CueInfoArr CueInfosOf(const pictor::ebs_ObjectCollection& cues,
                                  const std::vector<int64_t>& inClusterIds = {});

// The output cluster ids one down, so that none (0) becomes -1.
std::vector<int64_t> OutClusterIds(const pictor::evc_CueInfoArr& infos);

}  // namespace test_support
