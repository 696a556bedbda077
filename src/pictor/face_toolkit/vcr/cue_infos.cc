#include "pictor/face_toolkit/vcr/cue_infos.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"

namespace pictor {
namespace {

constexpr uint32_t kRecordSeed = 1234;
constexpr uint32_t kTemplateSeed = 5678;

// The number of the entries at `positions` under each non-zero id, for the ids that at least
// `minCount` of them hold.
ebs_ObjectISet countIds(const evc_CueInfoArr& infos, const std::vector<int32_t>& positions,
                        int64_t evc_CueInfo::*id, size_t minCount) {
  std::vector<int64_t> ids;
  for (const int32_t position : positions) {
    if (infos[position].*id != 0) ids.push_back(infos[position].*id);
  }
  std::sort(ids.begin(), ids.end());
  ebs_ObjectISet set;
  for (size_t i = 0; i < ids.size();) {
    size_t end = i;
    while (end < ids.size() && ids[end] == ids[i]) ++end;
    if (end - i >= minCount) set.set(ids[i], ebs_IntObj(static_cast<int32_t>(end - i)));
    i = end;
  }
  set.mergeBlocks();
  return set;
}

int32_t count(const ebs_ObjectISet& set, int32_t position) { return set.indexedToInt32(position); }

}  // namespace

EBS_DEFINE_VALUE_CLASS(vcr_CueInfo);

void vcr_CueInfo::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("id =                  ", &Self::idE);
  s.field("density =             ", &Self::densityE);
  s.field("pool to cluster sim = ", &Self::poolToClusterSimE);
  s.field("best sim =            ", &Self::bestSimE);
  s.field("best idx =            ", &Self::bestIdxE);
  s.field("repel id =            ", &Self::repelIdE);
  s.field("attract id =          ", &Self::attractIdE);
  s.field("source index =        ", &Self::sourceIndexE);
  s.field("confidence =          ", &Self::confidenceE);
  s.equalsDerived();
}

float vcr_CueInfo::sim(const evc_Relator& relator, const vcr_CueInfo& other) const {
  if (attractIdE != kNone && attractIdE == other.attractIdE) {
    return relator.sim(*cueE, *other.cueE) + 1.0f;
  }
  if (repelIdE != kNone && repelIdE == other.repelIdE) return 0.0f;
  return relator.sim(*cueE, *other.cueE);
}

uint32_t vcr_CueInfo::tmplHash() const {
  uint32_t hash = kTemplateSeed;
  if (!cueE) return hash;
  if (const auto* external = ebs_cast<evc_ExtCue>(cueE)) {
    if (!external->dataPtrE) {
      throw ert_Error("%s:\nevc_ExtCue::dataPtrE is NULL", "uint32 vcr_CueInfo::tmplHash() const");
    }
    // The first word is the template's size in bytes, and is hashed with the rest.
    uint32_t bytes = 0;
    std::memcpy(&bytes, external->dataPtrE, sizeof(bytes));
    for (uint32_t i = 0; i < bytes / 4; ++i) hash = vcr_mix(hash, external->dataPtrE[i]);
    return hash;
  }
  // A cue without a template form (export size 0) hashes as an empty one, rather than failing in
  // the export it lacks: a job over such cues still gets its id, and they cluster by their
  // similarities alone.
  std::vector<uint32_t> words(cueE->exportSize());
  const int32_t written =
      words.empty() ? 0 : cueE->exportArr(words.data(), static_cast<int32_t>(words.size()));
  hash = vcr_mix(hash, static_cast<uint32_t>(written));
  for (int32_t i = 0; i < written; ++i) hash = vcr_mix(hash, words[i]);
  return hash;
}

uint32_t vcr_CueInfo::hash() const {
  uint32_t hash = kRecordSeed;
  for (const int32_t value : {idE, repelIdE, attractIdE, sourceIndexE}) {
    hash = vcr_mix(hash, static_cast<uint32_t>(value));
  }
  return vcr_mix(hash, tmplHash());
}

EBS_DEFINE_VALUE_CLASS(vcr_CueInfoBase);

void vcr_CueInfoBase::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("src id frq = ", &Self::srcIdFrqE);
  s.custom("size = ", &Self::writeRecords, &Self::readRecords).required();
  s.equalsDerived();
}

void vcr_CueInfoBase::writeRecords(esm_OutStream& out) const {
  out << size();
  if (out.isText()) out.label("\n");
  for (const vcr_CueInfo& record : *this) {
    record.write(out);
    if (out.isText()) out.label("\n");
  }
}

void vcr_CueInfoBase::readRecords(esm_InStream& in) {
  ert_TmplArr::size(in.readCount());
  for (vcr_CueInfo& record : *this) {
    const evc_Cue* cue = record.cueE;
    record.read(in);
    record.cueE = cue;
  }
}

void vcr_CueInfoBase::create(const evc_CueInfoArr& infos, vcr_IdInclusionMode mode) {
  constexpr const char* kSignature =
      "void vcr_CueInfoBase::create( const evc_CueInfoArr& cueInfoArrA, vcr_IdInclusionMode "
      "modeA )";
  std::vector<int32_t> all;
  for (int32_t i = 0; i < infos.size(); ++i) all.push_back(i);
  // Every entry's cluster counts, so that the dense indexes are those of the whole array. The
  // set is filled before the mode is tested, so it holds the entries' ids even when the mode is
  // refused.
  srcIdFrqE = countIds(infos, all, &evc_CueInfo::inClusterIdE, 1);
  if (mode != vcr_INCL_ALL && mode != vcr_INCL_UNCLUSTERED && mode != vcr_INCL_CLUSTERED) {
    throw ert_Error("%s:\ninvalid modeA", kSignature);
  }
  std::vector<int32_t> selected;
  for (const int32_t i : all) {
    const bool clustered = infos[i].inClusterIdE != 0;
    if (mode == vcr_INCL_ALL || clustered == (mode == vcr_INCL_CLUSTERED)) selected.push_back(i);
  }
  // An attract or repel id held by one selected entry alone links nothing.
  const ebs_ObjectISet attractIds = countIds(infos, selected, &evc_CueInfo::inAttractIdE, 2);
  const ebs_ObjectISet repelIds = countIds(infos, selected, &evc_CueInfo::inRepelIdE, 2);

  // Records are placed by repel group; entries of no group come after all groups.
  const int32_t groups = repelIds.size();
  std::vector<int32_t> next(groups + 1, 0);
  for (int32_t r = 0; r < groups; ++r) next[r + 1] = next[r] + count(repelIds, r);
  ert_TmplArr::size(static_cast<int32_t>(selected.size()));
  for (const int32_t position : selected) {
    const evc_CueInfo& info = infos[position];
    const int32_t repel = info.inRepelIdE != 0 ? repelIds.position(info.inRepelIdE) : -1;
    vcr_CueInfo& record = (*this)[next[repel >= 0 ? repel : groups]++];
    record = vcr_CueInfo();
    record.cueE = info.cueE;
    record.idE = info.inClusterIdE != 0 ? srcIdFrqE.position(info.inClusterIdE) : -1;
    record.repelIdE = repel;
    record.attractIdE = info.inAttractIdE != 0 ? attractIds.position(info.inAttractIdE) : -1;
    record.sourceIndexE = position;
    record.confidenceE = info.outConfidenceE;
  }
  checkConsistency();
}

void vcr_CueInfoBase::checkConsistency() const {
  constexpr const char* kSignature = "void vcr_CueInfoBase::checkConsistency() const";
  if (!relatorE) throw ert_Error("%s:\nrelator not defined\n", kSignature);
  // Every cue is checked before the repel order, so a missing cue is reported even behind a
  // record out of order.
  for (int32_t i = 0; i < size(); ++i) {
    if (!(*this)[i].cueE) {
      throw ert_Error("%s:\ncue pointer is NULL at index position %i", kSignature, i);
    }
  }
  int32_t previous = 0;
  for (int32_t i = 0; i < size(); ++i) {
    const int32_t repel = (*this)[i].repelIdE;
    if (repel == previous) continue;
    if (previous == -1 || (repel != -1 && repel <= previous)) {
      throw ert_Error("%s:\nincorrect repel id (%i) at position %i", kSignature, repel, i);
    }
    previous = repel;
  }
}

void vcr_CueInfoBase::testIdMap(const ebs_Int64Arr& idMap) const {
  constexpr const char* kSignature =
      "void vcr_CueInfoBase::testIdMap( const ebs_Int64Arr& idMapA ) const";
  for (const vcr_CueInfo& record : *this) {
    if (record.idE < -1 || record.idE >= idMap.size()) {
      throw ert_Error("%s:\nid %i is out of range\n", kSignature, record.idE);
    }
    if (record.idE >= 0 && idMap[record.idE] == 0) {
      throw ert_Error("%s:\nid %i is mapped to zero\n", kSignature, record.idE);
    }
  }
}

void vcr_CueInfoBase::idMap(ebs_Int64Arr& idMap) const {
  idMap.size(srcIdFrqE.size());
  for (int32_t i = 0; i < srcIdFrqE.size(); ++i) idMap[i] = srcIdFrqE.key(i);
}

int32_t vcr_CueInfoBase::maxIndex() const {
  int32_t largest = -1;
  for (const vcr_CueInfo& record : *this) largest = std::max(largest, record.idE);
  return largest;
}

int64_t vcr_CueInfoBase::firstFreeId(int64_t largestIndex) const {
  const int64_t needed = largestIndex + 1;
  int64_t first = 1;
  for (int32_t i = 0; i < srcIdFrqE.size(); ++i) {
    const int64_t existing = srcIdFrqE.key(i);
    if (first + needed < existing) break;
    first = existing + 1;
  }
  return first;
}

// The distinct ids are counted by sorting them; a histogram over 0 .. maxIndex() or a set of the
// ids gives the same number.
int32_t vcr_CueInfoBase::clusterCount() const {
  std::vector<int32_t> ids;
  for (const vcr_CueInfo& record : *this) {
    if (record.idE >= 0) ids.push_back(record.idE);
  }
  std::sort(ids.begin(), ids.end());
  return static_cast<int32_t>(std::unique(ids.begin(), ids.end()) - ids.begin());
}

bool vcr_CueInfoBase::hasRepelIds() const {
  return std::any_of(begin(), end(), [](const vcr_CueInfo& record) {
    return record.repelIdE != vcr_CueInfo::kNone;
  });
}

bool vcr_CueInfoBase::repelRange(int32_t index, int32_t& start, int32_t& count) const {
  // An index outside the base is refused with a range error rather than read past the array.
  const int32_t repel = at(index).repelIdE;
  if (repel == vcr_CueInfo::kNone) return false;
  start = index;
  while (start > 0 && (*this)[start - 1].repelIdE == repel) --start;
  int32_t end = index + 1;
  while (end < size() && (*this)[end].repelIdE == repel) ++end;
  count = end - start;
  return true;
}

bool vcr_CueInfoBase::repelConflict(int32_t cluster, int32_t index) const {
  const vcr_CueInfo& record = (*this)[index];
  if (record.repelIdE == vcr_CueInfo::kNone) return false;
  const auto repels = [&](const vcr_CueInfo& other) {
    return other.clustered() && other.idE == cluster &&
           (other.attractIdE == vcr_CueInfo::kNone || other.attractIdE != record.attractIdE);
  };
  for (int32_t r = index + 1; r < size() && (*this)[r].repelIdE == record.repelIdE; ++r) {
    if (repels((*this)[r])) return true;
  }
  for (int32_t r = index - 1; r >= 0 && (*this)[r].repelIdE == record.repelIdE; --r) {
    if (repels((*this)[r])) return true;
  }
  return false;
}

uint32_t vcr_CueInfoBase::hash() const {
  uint32_t hash = kRecordSeed;
  for (const vcr_CueInfo& record : *this) hash = vcr_mix(hash, record.hash());
  return hash;
}

}  // namespace pictor
