#include "pictor/face_toolkit/egc/bunch.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/arrays/sorting.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egc/jet_trafos.h"

namespace pictor {
namespace {

// How many of n ranked jets a fraction asks for: at least one, at most all. An empty bunch asks
// for none, where at least one would be read from no jets.
int32_t rankedCount(int32_t n, float fraction) {
  const auto count = static_cast<int16_t>(std::lrintf(n * fraction));
  return n == 0 ? 0 : std::clamp<int32_t>(count, 1, n);
}

}  // namespace

// --- egc_APhBunchCue

EBS_DEFINE_VALUE_CLASS(egc_APhBunchCue);

void egc_APhBunchCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.assignFrom<egc_APhHomCueArr>([](Self& self, const egc_APhHomCueArr& jets) {
    static_cast<egc_TmplHomCueArr&>(self) = jets;
  });
}

const egc_APhCue& egc_APhBunchCue::requirePhaseJet(const evc_Cue& other,
                                                   const char* signature) const {
  if (other.classId().id() != egc_APhCue::staticClassId().id()) {
    throw ert_Error("%s: cannot compute disparity to cueA '%s'", signature, other.className());
  }
  const auto& jet = static_cast<const egc_APhCue&>(other);
  // The estimate reads the probe over the bunch's jet length.
  if (jet.size() < lengthE) {
    throw ert_Error("%s: cueA has %i entries, the bunch %i", signature, jet.size(), lengthE);
  }
  return jet;
}

float egc_APhBunchCue::sim(const evc_Cue& other) const {
  const uint32_t id = other.classId().id();
  float best = 0;
  if (id == egc_AbsCue::staticClassId().id()) {
    const auto& magnitudes = static_cast<const egc_AbsCue&>(other);
    for (int32_t j = 0; j < countE; ++j) best = std::max(best, magnitudes.sim(jet(j)));
    return best;
  }
  if (id == egc_APhCue::staticClassId().id()) {
    const auto& probe = static_cast<const egc_APhCue&>(other);
    // The products read the probe over the bunch's jet length.
    if (probe.size() < lengthE) {
      throw ert_Error(
          "float egc_APhBunchCue::sim( const evc_Cue& cueA ) const: cueA has %i "
          "entries, the bunch %i",
          probe.size(), lengthE);
    }
    for (int32_t j = 0; j < countE; ++j) best = std::max(best, jet(j).absProduct(probe));
    return best;
  }
  throw ert_Error(
      "float egc_APhBunchCue::sim( const evc_Cue& cueA ) const: cannot compute similarity to cueA "
      "'%s'",
      other.className());
}

float egc_APhBunchCue::disp(const evc_Cue& other, ets_Float2DVec& displacement) const {
  const egc_APhCue& probe = requirePhaseJet(
      other, "float egc_APhBunchCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const");
  const egc_GaborParam& bank = gaborParam();
  displacement = ets_Float2DVec(0, 0);
  float best = 0;
  for (int32_t j = 0; j < countE; ++j) {
    ets_Float2DVec d;
    const float s = egc_estimateDisp(blockE + int64_t{j} * lengthE, probe.data(),
                                     bank.kArr().data(), bank.kLengthArr().data(), lengthE, d);
    if (s > best) {
      best = s;
      displacement = d;
    }
  }
  return best;
}

float egc_APhBunchCue::dispRange(const egc_APhCue& probe, int32_t start, int32_t count,
                                 ets_Float2DVec& displacement) const {
  egc_checkEntryRange(start, count, std::min(lengthE, probe.size()),
                      "float egc_APhBunchCue::dispRange( const egc_APhCue& cueA, int32 startA, "
                      "int32 countA, ets_Float2DVec& vecA ) const");
  const egc_GaborParam& bank = gaborParam();
  displacement = ets_Float2DVec(0, 0);
  float best = 0;
  for (int32_t j = 0; j < countE; ++j) {
    ets_Float2DVec d;
    const float s =
        egc_estimateDispRange(blockE + int64_t{j} * lengthE, probe.data(), bank.kArr().data(),
                              bank.kLengthArr().data(), start, count, d);
    if (s > best) {
      best = s;
      displacement = d;
    }
  }
  return best;
}

float egc_APhBunchCue::fastDisp(const egc_APhCue& probe, float fraction,
                                ets_Float2DVec& displacement, ebs_FloatArr& sims,
                                ebs_IntArr& indices) const {
  egc_checkEntryRange(0, lengthE, std::min(lengthE, probe.size()),
                      "float egc_APhBunchCue::fastDisp( const egc_APhCue& cueA, float fractionA, "
                      "ets_Float2DVec& vecA, ... ) const");
  return rankedDisp(probe, fraction, 0, lengthE, true, displacement, sims, indices);
}

float egc_APhBunchCue::fastDispRange(const egc_APhCue& probe, float fraction, int32_t start,
                                     int32_t count, ets_Float2DVec& displacement,
                                     ebs_FloatArr& sims, ebs_IntArr& indices) const {
  egc_checkEntryRange(start, count, std::min(lengthE, probe.size()),
                      "float egc_APhBunchCue::fastDispRange( const egc_APhCue& cueA, float "
                      "fractionA, int32 startA, int32 countA, ... ) const");
  // Even over the whole jets the range form ranks and compares normalised over the range.
  return rankedDisp(probe, fraction, start, count, false, displacement, sims, indices);
}

float egc_APhBunchCue::rankedDisp(const egc_APhCue& probe, float fraction, int32_t start,
                                  int32_t count, bool whole, ets_Float2DVec& displacement,
                                  ebs_FloatArr& sims, ebs_IntArr& indices) const {
  sims.size(countE);
  indices.size(countE);
  indices.fillSequence();
  for (int32_t j = 0; j < countE; ++j) {
    sims[j] = whole ? jet(j).absProduct(probe) : jet(j).absCorrelation(probe, start, count);
  }
  if (countE > 0) ebs_heapSortDescend(sims, indices, 0, countE - 1);
  displacement = ets_Float2DVec(0, 0);
  float best = 0;
  const int32_t evaluated = rankedCount(countE, fraction);
  for (int32_t r = 0; r < evaluated; ++r) {
    ets_Float2DVec d;
    const egc_APhCue& candidate = jet(indices[r]);
    const float s = whole ? candidate.disp(probe, d) : candidate.dispRange(probe, start, count, d);
    if (s > best) {
      best = s;
      displacement = d;
    }
  }
  return best;
}

// --- egc_APhBunchCueArr

EBS_DEFINE_VALUE_CLASS(egc_APhBunchCueArr);

void egc_APhBunchCueArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeArr, &Self::readArr);
}

egc_APhBunchCueArr::egc_APhBunchCueArr(const egc_APhBunchCueArr& other)
    : evc_CueCollection(other),
      nodeDataE(other.nodeDataE),
      bunchSizeArrE(other.bunchSizeArrE),
      gaborParamE(other.gaborParamE) {
  workingE.init(0, gaborParamE);
}

egc_APhBunchCueArr& egc_APhBunchCueArr::operator=(const egc_APhBunchCueArr& other) {
  if (this != &other) {
    nodeDataE = other.nodeDataE;
    bunchSizeArrE = other.bunchSizeArrE;
    gaborParamE = other.gaborParamE;
    workingE.init(0, gaborParamE);
  }
  return *this;
}

void egc_APhBunchCueArr::init(int32_t nodes, const egc_GaborParam& gaborParam) {
  // A negative count would size the node arrays negatively.
  if (nodes < 0) {
    throw ert_RangeError("void egc_APhBunchCueArr::init( int32 sizeA, ... ): sizeA = %i", nodes);
  }
  // Every node starts with an empty bunch: the sizes of a grown array would otherwise be unset,
  // and the working bunch would show jets that no block holds.
  nodeDataE.assign(nodes, ebs_AbsPhaseArr());
  bunchSizeArrE.size(nodes);
  std::fill(bunchSizeArrE.begin(), bunchSizeArrE.end(), 0);
  gaborParamE = gaborParam;
  workingE.init(0, gaborParamE);
}

void egc_APhBunchCueArr::setBunch(int32_t index, const egc_APhHomCueArr& jets) {
  if (index < 0 || index >= size() || jets.jetLength() != gaborParamE.size()) {
    throw ert_RangeError(
        "void egc_APhBunchCueArr::setBunch( int32 indexA, const egc_APhHomCueArr& ): node %i of "
        "%i, jets of %i entries for %i",
        index, size(), jets.jetLength(), gaborParamE.size());
  }
  ebs_AbsPhaseArr& block = nodeDataE[index];
  block.sizeForOverwrite(ert_sizeProduct(jets.size(), jets.jetLength()));
  std::copy(jets.data(), jets.data() + block.size(), block.data());
  bunchSizeArrE[index] = jets.size();
}

const egc_APhBunchCue& egc_APhBunchCueArr::bunch(int32_t index) const {
  if (index < 0 || index >= size()) {
    throw ert_RangeError(
        "const evc_Cue& egc_APhBunchCueArr::cue( int32 indexA ) const: indexA = %i is outside "
        "[ 0, %i )",
        index, size());
  }
  workingE.setView(bunchSizeArrE[index], const_cast<ebs_AbsPhase*>(nodeDataE[index].data()));
  return workingE;
}

ebs_ObjectPtr egc_APhBunchCueArr::paramPtr(int32_t precision) const {
  return egc_createTrafo(egc_APhCue::staticClassId(), gaborParamE, precision);
}

void egc_APhBunchCueArr::writeArr(esm_OutStream& out) const {
  out.field("gabor param =    ", gaborParamE);
  out.field("bunch size arr = ", bunchSizeArrE);
  out.field("number of cues = ", size());
  for (const ebs_AbsPhaseArr& block : nodeDataE) out << block;
}

void egc_APhBunchCueArr::readArr(esm_InStream& in) {
  egc_GaborParam gaborParam;
  ebs_IntArr bunchSizes;
  in.field("gabor param =", gaborParam);
  in.field("bunch size arr =", bunchSizes);
  const int32_t nodes = in.label("number of cues =").readCount();
  std::vector<ebs_AbsPhaseArr> blocks(nodes);
  for (ebs_AbsPhaseArr& block : blocks) in >> block;
  // Every block must hold its bunch, or the working bunch would show entries past its end.
  bool consistent = bunchSizes.size() == nodes;
  for (int32_t i = 0; consistent && i < nodes; ++i) {
    consistent =
        bunchSizes[i] >= 0 && blocks[i].size() == int64_t{bunchSizes[i]} * gaborParam.size();
  }
  if (!consistent) {
    throw ert_Error(
        "esm_InStream& egc_APhBunchCueArr::read( esm_InStream& inA ):\nthe node blocks do not "
        "hold the bunches of %i nodes",
        nodes);
  }
  nodeDataE = std::move(blocks);
  bunchSizeArrE = std::move(bunchSizes);
  gaborParamE = gaborParam;
  workingE.init(0, gaborParamE);
}

// --- egc_APhBunchGraph

EBS_DEFINE_CLASS(egc_APhBunchGraph);

void egc_APhBunchGraph::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelled);
}

const egc_APhBunchCueArr& egc_APhBunchGraph::bunches() const {
  const auto* bunches = cueCollectionRefE.as<egc_APhBunchCueArr>();
  if (!bunches) {
    const ebs_Object* collection = cueCollectionRefE.get();
    throw ert_Error(
        "const egc_GaborParam& egc_APhBunchGraph::gaborParam() const: cannot extract gabor "
        "parameter form cue data collection '%s'",
        collection ? collection->className() : "NULL");
  }
  return *bunches;
}

const egc_GaborParam& egc_APhBunchGraph::gaborParam() const { return bunches().gaborParam(); }

ebs_ObjectPtr egc_APhBunchGraph::paramPtr(int32_t precision) const {
  return egc_createTrafo(egc_APhCue::staticClassId(), gaborParam(), precision);
}

}  // namespace pictor
