// Bunch graphs: a face graph whose every node carries a bunch of example jets taken from many faces
// at that landmark. A jet from a new image matches a node with the best-fitting example.
//
//   egc_APhBunchCue      the bunch of one node; its similarity and displacement are its best jet's
//   egc_APhBunchCueArr   the bunches of all nodes, sharing one wavelet bank
//   egc_APhBunchGraph    a cue graph whose cue collection is an egc_APhBunchCueArr
#pragma once

#include <vector>

#include "pictor/face_toolkit/egc/hom_cue_arrs.h"
#include "pictor/face_toolkit/evc/cue_graph.h"

namespace pictor {

class egc_APhBunchCue : public egc_APhHomCueArr {
  EBS_VALUE_CLASS(egc_APhBunchCue, egc_APhHomCueArr);

 public:
  egc_APhBunchCue() = default;

  // The best magnitude product of a jet of the bunch with an egc_APhCue or egc_AbsCue; 0 for an
  // empty bunch.
  float sim(const evc_Cue& other) const override;

  // The best egc_estimateDisp of a jet of the bunch (first) with an egc_APhCue (second); the
  // first of equal results wins, and the displacement stays (0, 0) when none is above 0.
  float disp(const evc_Cue& other, ets_Float2DVec& displacement) const override;

  // The same over the entries [start, start + count), normalised over them.
  float dispRange(const egc_APhCue& jet, int32_t start, int32_t count,
                  ets_Float2DVec& displacement) const;

  // Only the lrint(size * fraction) jets (at least one) with the largest magnitude products are
  // asked for their displacement; the two arrays are scratch.
  float fastDisp(const egc_APhCue& jet, float fraction, ets_Float2DVec& displacement,
                 ebs_FloatArr& sims, ebs_IntArr& indices) const;
  // The same over a range, ranked by the magnitude correlation over it.
  float fastDispRange(const egc_APhCue& jet, float fraction, int32_t start, int32_t count,
                      ets_Float2DVec& displacement, ebs_FloatArr& sims, ebs_IntArr& indices) const;

 private:
  const egc_APhCue& requirePhaseJet(const evc_Cue& other, const char* signature) const;
  // The ranked search over [start, start + count): by magnitude products and whole-jet
  // displacements when `whole`, else by correlations and displacements over the range.
  float rankedDisp(const egc_APhCue& jet, float fraction, int32_t start, int32_t count, bool whole,
                   ets_Float2DVec& displacement, ebs_FloatArr& sims, ebs_IntArr& indices) const;
};

class egc_APhBunchCueArr : public evc_CueCollection {
  EBS_VALUE_CLASS(egc_APhBunchCueArr, evc_CueCollection);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);
  EBS_ASSIGNS_THROUGH(evc_CueCollection);

  egc_APhBunchCueArr() = default;
  egc_APhBunchCueArr(const egc_APhBunchCueArr& other);
  egc_APhBunchCueArr& operator=(const egc_APhBunchCueArr& other);

  // `nodes` empty bunches of the bank.
  void init(int32_t nodes, const egc_GaborParam& gaborParam);

  // Node `index` gets a copy of the jets, which must be of the bank.
  void setBunch(int32_t index, const egc_APhHomCueArr& jets);

  int32_t size() const override { return static_cast<int32_t>(nodeDataE.size()); }

  // The working bunch, showing node `index`; the next call shows another node in the same object.
  const evc_Cue& cue(int32_t index) const override { return bunch(index); }
  const egc_APhBunchCue& bunch(int32_t index) const;

  const egc_GaborParam& gaborParam() const { return gaborParamE; }
  const ebs_IntArr& bunchSizeArr() const { return bunchSizeArrE; }

  ebs_ObjectPtr paramPtr(int32_t precision) const override;

 private:
  void writeArr(esm_OutStream& out) const;
  void readArr(esm_InStream& in);

  std::vector<ebs_AbsPhaseArr> nodeDataE;  // bunch size x jet length entries, jet by jet
  ebs_IntArr bunchSizeArrE;
  egc_GaborParam gaborParamE;
  mutable egc_APhBunchCue workingE;
};

class egc_APhBunchGraph : public evc_CueGraph {
  EBS_CLASS(egc_APhBunchGraph, evc_CueGraph);

 public:
  egc_APhBunchGraph() = default;

  // The bank of the cue collection, which must be an egc_APhBunchCueArr.
  const egc_GaborParam& gaborParam() const;
  const egc_APhBunchCueArr& bunches() const;

  ebs_ObjectPtr paramPtr(int32_t precision) const override;
};

}  // namespace pictor
