#include "pictor/face_toolkit/vfr/fused_cues.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/evc/templates.h"
#include "pictor/face_toolkit/vfr/cluster_relators.h"
#include "pictor/face_toolkit/vfr/sdk_relators.h"

namespace pictor {

EBS_DEFINE_CLASS(vfr_FusedCue);
EBS_DEFINE_CLASS(vfr_FusedRelator);

namespace {

constexpr const char* kCueSim = "float vfr_FusedCue::sim( const evc_Cue& cueA ) const";
constexpr const char* kRelatorSim =
    "float vfr_FusedRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
constexpr const char* kRelatorVec =
    "float vfr_FusedRelator::vec( const evc_Cue& cue1A, const evc_Cue& cue2A, ets_FloatVec& "
    "vecA ) const";
constexpr const char* kTemplateSim =
    "virtual float vfr_FusedRelator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* "
    "arr2A, int32 arr2SizeA ) const";

// Both cues as fused cues, or the error "Cannot compare".
std::pair<const vfr_FusedCue&, const vfr_FusedCue&> fusedPair(const evc_Cue& cue1,
                                                              const evc_Cue& cue2,
                                                              const char* signature) {
  const auto* fused1 = dynamic_cast<const vfr_FusedCue*>(&cue1);
  const auto* fused2 = dynamic_cast<const vfr_FusedCue*>(&cue2);
  if (!fused1 || !fused2) {
    throw ert_Error("%s:\nCannot compare %s with %s", signature, cue1.className(),
                    cue2.className());
  }
  return {*fused1, *fused2};
}

}  // namespace

void vfr_FusedCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("cue arr = ", &Self::cueArrE);
}

int32_t vfr_FusedCue::exportSize() const {
  int32_t size = kHeaderWords;
  for (int32_t i = 0; i < parts(); ++i) size += part(i).exportSize();
  return size;
}

int32_t vfr_FusedCue::exportArr(uint32_t* words, int32_t size) const {
  const int32_t count = exportSize();
  if (size < count) {
    throw ert_Error(
        "%s:\ninsufficient external cue-memory allocated\n%i bytes required\n%i bytes "
        "allocated\n",
        "int32 vfr_FusedCue::exportArr( uint32* arrA, int32 arrSizeA ) const", count * 4, size * 4);
  }
  std::fill(words, words + count, 0u);
  words[evc_kSizeWord] = static_cast<uint32_t>(count) * 4;
  words[evc_kClassWord] = staticClassId().id();
  words[kPartCountWord] = static_cast<uint32_t>(parts());
  int32_t used = kHeaderWords;
  for (int32_t i = 0; i < parts(); ++i) {
    const evc_Cue& cue = part(i);
    cue.exportArr(words + used, size - used);
    used += cue.exportSize();
  }
  evc_sealChecksum(words, count, kChecksumWord);
  return count;
}

float vfr_FusedCue::sim(const evc_Cue& other) const {
  const auto* fused = dynamic_cast<const vfr_FusedCue*>(&other);
  if (!fused) {
    throw ert_Error("%s:\n cueA (%s) is not %s", kCueSim, other.className(), "vfr_FusedCue");
  }
  const int32_t common = std::min(parts(), fused->parts());
  if (common == 0) return 0;
  float sum = 0;
  for (int32_t i = 0; i < common; ++i) sum += part(i).sim(fused->part(i));
  return sum / static_cast<float>(common);
}

void vfr_FusedRelator::describe(ebs_Schema<Self>& s) {
  s.version(103);
  s.field("relator arr = ", &Self::relatorArrE);
  s.field("weight arr = ", &Self::weightArrE);
  s.field("scl map = ", &Self::sclMapE).since(101);
  // Version 102 carried settings of a clustering that now belongs to the clusterers.
  s.dropped<float>("sim thr = ").since(102).until(102);
  s.dropped<float>("max sim thr = ").since(102).until(102);
  s.dropped<float>("fuse thr = ").since(102).until(102);
  s.dropped<int32_t>("create clusters pairs cap = ").since(102).until(102);
  s.dropped<int32_t>("assign clusters pairs cap = ").since(102).until(102);
  s.dropped<int32_t>("compare clusters pairs cap = ").since(102).until(102);
  s.dropped<vfr_SimNorm>("compare clusters norm = ").since(102).until(102);
  s.dropped<vfr_SimNorm>("compare to cluster norm = ").since(102).until(102);
}

void vfr_FusedRelator::resolveFileRefs() {
  relatorArrE.resolveFileRefs();
  if (!sclMapE.empty()) sclMapE->resolveFileRefs();
}

void vfr_FusedRelator::clear() {
  relatorArrE.clear();
  weightArrE.size(0);
}

float vfr_FusedRelator::fuse(const ebs_FloatArr& similarities) const {
  float weights = 0;
  float sum = 0;
  for (int32_t i = 0; i < similarities.size(); ++i) {
    // Only parts of similarity 0 or more count: one that is not a number is left out too.
    if (!(similarities[i] >= 0)) continue;
    weights += weightArrE[i];
    sum += weightArrE[i] * similarities[i];
  }
  return weights > 0 ? sum / weights : 0;
}

int32_t vfr_FusedRelator::commonParts(const vfr_FusedCue& cue1, const vfr_FusedCue& cue2) const {
  return std::min({relatorArrE.size(), weightArrE.size(), cue1.parts(), cue2.parts()});
}

float vfr_FusedRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  if (!sclMapE.empty()) {
    vec(cue1, cue2, weightedE);
    return vfr_scalarMap(sclMapE, kRelatorSim).map(weightedE);
  }
  const auto [fused1, fused2] = fusedPair(cue1, cue2, kRelatorSim);
  ebs_FloatArr similarities;
  similarities.size(commonParts(fused1, fused2));
  for (int32_t i = 0; i < similarities.size(); ++i) {
    similarities[i] = relatorArrE.object<evc_Relator>(i).sim(fused1.part(i), fused2.part(i));
  }
  return fuse(similarities);
}

void vfr_FusedRelator::vec(const evc_Cue& cue1, const evc_Cue& cue2,
                           ets_FloatVec& relations) const {
  const auto [fused1, fused2] = fusedPair(cue1, cue2, kRelatorVec);
  const int32_t common = commonParts(fused1, fused2);
  relations.size(common);
  for (int32_t i = 0; i < common; ++i) {
    relations[i] =
        weightArrE[i] * relatorArrE.object<evc_Relator>(i).sim(fused1.part(i), fused2.part(i));
  }
}

float vfr_FusedRelator::sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                            int32_t size2) const {
  if (size1 <= 1 && size2 <= 1) throw ert_Error("%s:\nIncorrect cue formet", kTemplateSim);
  // A template must hold its header and what its size word claims.
  const auto fits = [](const uint32_t* words, int32_t size) {
    return words && size >= vfr_FusedCue::kHeaderWords &&
           words[evc_kSizeWord] / 4 >= static_cast<uint32_t>(vfr_FusedCue::kHeaderWords) &&
           words[evc_kSizeWord] / 4 <= static_cast<uint32_t>(size);
  };
  if (!fits(words1, size1) || !fits(words2, size2)) {
    throw ert_Error("%s:\nCorrupt cue data", kTemplateSim);
  }
  const uint32_t fusedClass = vfr_FusedCue::staticClassId().id();
  if (words1[evc_kClassWord] != fusedClass || words2[evc_kClassWord] != fusedClass) {
    throw ert_Error("%s:\nCue relates to different object", kTemplateSim);
  }
  const uint32_t parts = words1[vfr_FusedCue::kPartCountWord];
  if (parts != words2[vfr_FusedCue::kPartCountWord]) {
    throw ert_Error("%s:\nNumber of fused cues differ", kTemplateSim);
  }
  if (parts != static_cast<uint32_t>(weightArrE.size())) {
    throw ert_Error("%s:\nImproper amount of weights", kTemplateSim);
  }
  if (parts > static_cast<uint32_t>(relatorArrE.size())) {
    throw ert_Error("%s:\n%i relators for %i parts", kTemplateSim, relatorArrE.size(),
                    static_cast<int32_t>(parts));
  }

  // Each side's parts, checked to lie inside its declared size.
  struct Cursor {
    const uint32_t* words;
    uint32_t end;
    uint32_t at = vfr_FusedCue::kHeaderWords;

    uint32_t partWords() const {
      const uint32_t count = at < end ? words[at] / 4 : 0;
      if (count == 0 || count > end - at) throw ert_Error("%s:\nCorrupt cue data", kTemplateSim);
      return count;
    }
  };
  Cursor cursor1{words1, words1[evc_kSizeWord] / 4};
  Cursor cursor2{words2, words2[evc_kSizeWord] / 4};
  ebs_FloatArr similarities;
  similarities.size(static_cast<int32_t>(parts));
  for (int32_t i = 0; i < similarities.size(); ++i) {
    const uint32_t count1 = cursor1.partWords();
    const uint32_t count2 = cursor2.partWords();
    similarities[i] =
        relatorArrE.object<evc_Relator>(i).sim(words1 + cursor1.at, static_cast<int32_t>(count1),
                                               words2 + cursor2.at, static_cast<int32_t>(count2));
    cursor1.at += count1;
    cursor2.at += count2;
  }
  if (sclMapE.empty()) return fuse(similarities);
  weightedE.size(similarities.size());
  for (int32_t i = 0; i < similarities.size(); ++i) {
    weightedE[i] = weightArrE[i] * similarities[i];
  }
  return vfr_scalarMap(sclMapE, kTemplateSim).map(weightedE);
}

}  // namespace pictor
