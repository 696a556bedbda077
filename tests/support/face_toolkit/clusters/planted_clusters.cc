#include "tests/support/face_toolkit/clusters/planted_clusters.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/evc/float_cue.h"

namespace test_support {

using namespace pictor;

EBS_DEFINE_UNLISTED_CLASS(TableRelator);
void TableRelator::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::sizeE);
  s.copied(&Self::simsE);
  s.copied(&Self::stampsE);
}

namespace {

int32_t positionOf(const evc_Cue& cue) {
  return static_cast<int32_t>(ebs_checkedCast<evc_FloatCue>(cue).vecE[0]);
}

}  // namespace

float TableRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  ++callsE;
  return get(positionOf(cue1), positionOf(cue2));
}

uint32_t TableRelator::imageStamp(const evc_Cue& cue) const {
  return stampsE.empty() ? 0 : stampsE[positionOf(cue)];
}

void TableRelator::set(int32_t i, int32_t j, float sim) {
  simsE[size_t(i) * sizeE + j] = sim;
  simsE[size_t(j) * sizeE + i] = sim;
}

TableCues MakeTableCues(int32_t count, float fill) {
  TableCues made;
  made.relator.sizeE = count;
  made.relator.simsE.assign(size_t(count) * count, fill);
  for (int32_t i = 0; i < count; ++i) {
    made.relator.set(i, i, 1.0f);
    evc_FloatCue cue;
    cue.vecE.append(static_cast<float>(i));
    made.cues.append(ebs_ObjectRef(cue));
  }
  return made;
}

PlantedClusters MakePlantedClusters(const std::vector<int32_t>& sizes, uint32_t seed) {
  const int32_t count = std::accumulate(sizes.begin(), sizes.end(), 0);
  PlantedClusters planted;
  static_cast<TableCues&>(planted) = MakeTableCues(count);
  for (int32_t cluster = 0; cluster < static_cast<int32_t>(sizes.size()); ++cluster) {
    planted.truth.insert(planted.truth.end(), sizes[cluster], cluster);
  }
  std::mt19937 random(seed);
  std::shuffle(planted.truth.begin(), planted.truth.end(), random);
  std::uniform_real_distribution<float> within(0.8f, 0.95f);
  std::uniform_real_distribution<float> across(0.0f, 0.5f);
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      planted.relator.set(i, j,
                          planted.truth[i] == planted.truth[j] ? within(random) : across(random));
    }
  }
  return planted;
}

bool SamePartition(const std::vector<int64_t>& ids, const std::vector<int32_t>& truth) {
  if (ids.size() != truth.size()) return false;
  std::map<int64_t, int32_t> foundToTrue;
  std::map<int32_t, int64_t> trueToFound;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] < 0) return false;
    const auto [found, newFound] = foundToTrue.emplace(ids[i], truth[i]);
    const auto [planted, newPlanted] = trueToFound.emplace(truth[i], ids[i]);
    if (found->second != truth[i] || planted->second != ids[i]) return false;
  }
  return true;
}

evc_CueInfoArr CueInfosOf(const ebs_ObjectCollection& cues,
                          const std::vector<int64_t>& inClusterIds) {
  evc_CueInfoArr infos;
  infos.size(cues.size());
  infos.convertCuePtrFrom(cues);
  for (size_t i = 0; i < inClusterIds.size(); ++i) infos[i].inClusterIdE = inClusterIds[i];
  return infos;
}

std::vector<int64_t> OutClusterIds(const evc_CueInfoArr& infos) {
  std::vector<int64_t> ids;
  for (const evc_CueInfo& info : infos) ids.push_back(info.outClusterIdE - 1);
  return ids;
}

}  // namespace test_support
