#include "pictor/face_toolkit/egc/net_cues.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egc/jet_trafos.h"
#include "pictor/face_toolkit/egc/jets.h"
#include "pictor/face_toolkit/enn/net.h"

namespace pictor {

EBS_DEFINE_CLASS(egc_AbsNetCue);
EBS_DEFINE_CLASS(egc_AbsNetCueArr);
EBS_DEFINE_CLASS(egc_AbsNetGraph);

// The cue.

void egc_AbsNetCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("gabor param = ", &Self::gaborParamE);
  s.field("net ref =     ", &Self::netRefE);
}

const enn_Net* egc_AbsNetCue::net() const { return netRefE.as<enn_Net>(); }

float egc_AbsNetCue::sim(const evc_Cue& other) const {
  const ebs_ClassId& kind = other.classId();
  if (kind == egc_AbsCue::staticClassId()) {
    // The network reads the jet's own magnitudes, through a view of its own rather than the
    // input member, which nothing else reads.
    const auto& jet = static_cast<const egc_AbsCue&>(other);
    ebs_FloatArr view;
    view.attach(const_cast<float*>(jet.data()), jet.size());
    return judge(view);
  }
  if (kind == egc_APhCue::staticClassId()) {
    const auto& jet = static_cast<const egc_APhCue&>(other);
    inputE.sizeForOverwrite(jet.size());
    for (int32_t i = 0; i < jet.size(); ++i) inputE[i] = jet[i].abs;
    return judge(inputE);
  }
  throw ert_Error(
      "float egc_AbsNetCue::sim( const evc_Cue& cueA ) const: a cue of class '%s' cannot be "
      "compared with cueA of class '%s'",
      className(), other.className());
}

float egc_AbsNetCue::judge(const ebs_FloatArr& magnitudes) const {
  constexpr const char* kSim = "float egc_AbsNetCue::sim( const evc_Cue& cueA ) const";
  const enn_Net* network = net();
  if (!network) throw ert_Error("%s: the cue has no network", kSim);
  // A perceptron that never ran takes its input width from the first jet.
  if (network->inNodes() != 0 && network->inNodes() != magnitudes.size()) {
    throw ert_Error("%s: the network takes %i inputs, but the jet has %i entries", kSim,
                    network->inNodes(), magnitudes.size());
  }
  return network->recallValue(magnitudes);
}

ebs_ObjectPtr egc_AbsNetCue::paramPtr(int32_t precision) const {
  return egc_createTrafo(egc_AbsCue::staticClassId(), gaborParamE, precision);
}

// The array.

void egc_AbsNetCueArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeArr, &Self::readArr);
  s.copied(&Self::netArrE);
  s.afterAssign([](Self& self, const Self& source) {
    self.workingE.gaborParamE = source.workingE.gaborParamE;
  });
}

void egc_AbsNetCueArr::writeArr(esm_OutStream& out) const {
  out.field("gabor param = ", workingE.gaborParamE);
  out.field("net arr = ", netArrE);
}

// The bank is kept aside until the networks have been read, so that a stream that breaks off in
// them leaves the array with the bank of its own networks.
void egc_AbsNetCueArr::readArr(esm_InStream& in) {
  egc_GaborParam gaborParam;
  in.field("gabor param =", gaborParam);
  in.field("net arr =", netArrE);
  workingE.gaborParamE = gaborParam;
}

const evc_Cue& egc_AbsNetCueArr::cue(int32_t index) const {
  if (index < 0 || index >= netArrE.size()) {
    throw ert_RangeError(
        "const evc_Cue& egc_AbsNetCueArr::cue( int32 indexA ) const: indexA = %i is outside "
        "[ 0, %i )",
        index, netArrE.size());
  }
  workingE.netRefE.share(netArrE[index].ptr());
  return workingE;
}

ebs_ObjectPtr egc_AbsNetCueArr::paramPtr(int32_t precision) const {
  return egc_createTrafo(egc_AbsCue::staticClassId(), gaborParam(), precision);
}

// The graph.

void egc_AbsNetGraph::describe(ebs_Schema<Self>& s) { s.version(100, ebs_VersionForm::kLabelled); }

ebs_ObjectPtr egc_AbsNetGraph::paramPtr(int32_t precision) const {
  return egc_createTrafo(egc_AbsCue::staticClassId(), gaborParam(), precision);
}

const egc_GaborParam& egc_AbsNetGraph::gaborParam() const {
  const auto* nets = cueCollectionRefE.as<egc_AbsNetCueArr>();
  if (!nets) {
    throw ert_Error(
        "const egc_GaborParam& egc_AbsNetGraph::gaborParam() const: cannot extract gabor "
        "parameter form cue data collection '%s'",
        cueCollectionRefE.get() ? cueCollectionRefE.get()->className() : "NULL");
  }
  return nets->gaborParam();
}

}  // namespace pictor
