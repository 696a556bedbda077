// Network jet cues: a small trained network judges a magnitude jet, and its first output is the
// similarity. A graph of them, one network per landmark, scores how much the jets at a graph's
// nodes look like what the networks were trained on.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/egc/gabor_param.h"
#include "pictor/face_toolkit/evc/cue_graph.h"

namespace pictor {

class enn_Net;

class egc_AbsNetCue : public evc_Cue {
  EBS_CLASS(egc_AbsNetCue, evc_Cue);

 public:
  egc_AbsNetCue() = default;

  // The network's first output for the magnitudes of a jet (egc_AbsCue or egc_APhCue) of the
  // network's input width. Throws for other cues, without a network, and for a jet of another
  // length than the network takes.
  float sim(const evc_Cue& other) const override;

  // Makes magnitude jets of the bank.
  ebs_ObjectPtr paramPtr(int32_t precision) const override;

  // The network, or null.
  const enn_Net* net() const;

  egc_GaborParam gaborParamE;
  ebs_ObjectRef netRefE;  // an enn_Net

 private:
  float judge(const ebs_FloatArr& magnitudes) const;

  mutable ebs_FloatArr inputE;  // the magnitudes of a magnitude-phase jet
};

// One network per node and one bank for all. Copies clone the networks.
class egc_AbsNetCueArr : public evc_CueCollection {
  EBS_CLASS(egc_AbsNetCueArr, evc_CueCollection);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);
  EBS_ASSIGNS_THROUGH(evc_CueCollection);

  egc_AbsNetCueArr() = default;

  int32_t size() const override { return netArrE.size(); }

  // The working cue, judging with node `index`'s network (shared, not copied) until the next call.
  // An index outside the array throws.
  const evc_Cue& cue(int32_t index) const override;

  ebs_ObjectPtr paramPtr(int32_t precision) const override;

  const egc_GaborParam& gaborParam() const { return workingE.gaborParamE; }
  void gaborParam(const egc_GaborParam& param) { workingE.gaborParamE = param; }

  ebs_ObjectArr netArrE;

 private:
  void writeArr(esm_OutStream& out) const;
  void readArr(esm_InStream& in);

  mutable egc_AbsNetCue workingE;  // holds the bank
};

// A cue graph whose cue collection is an egc_AbsNetCueArr.
class egc_AbsNetGraph : public evc_CueGraph {
  EBS_CLASS(egc_AbsNetGraph, evc_CueGraph);

 public:
  egc_AbsNetGraph() = default;

  ebs_ObjectPtr paramPtr(int32_t precision) const override;

  // That of the cue collection, which must be an egc_AbsNetCueArr; else this throws.
  virtual const egc_GaborParam& gaborParam() const;
};

}  // namespace pictor
