// Relators of two face graphs given as homogeneous jet arrays: node by node, the
// displacement-compensated similarity of egc_estimateDisp; nodes below the threshold count 0, and
// the result is the mean over the nodes of the first graph. The weighted form first multiplies
// each node's similarity by its weight.
#pragma once

#include "pictor/face_toolkit/egc/hom_cue_arrs.h"
#include "pictor/face_toolkit/evc/std_relators.h"

namespace pictor {

class egc_DispCueArrThrRelator : public evc_DispSimRelator {
  EBS_CLASS(egc_DispCueArrThrRelator, evc_DispSimRelator);

 public:
  EBS_ASSIGNS_THROUGH(evc_DispSimRelator);

  egc_DispCueArrThrRelator() = default;

  bool cue1ClassOk(const ebs_ClassId& classId) const override;
  bool cue2ClassOk(const ebs_ClassId& classId) const override;

  // Both cues must be egc_APhHomCueArr (or derived) of equal banks, the second at least as long.
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  using evc_DispSimRelator::sim;

  float thresholdE = 0;
};

class egc_DispCueArrThrWgtRelator : public evc_DispSimRelator {
  EBS_CLASS(egc_DispCueArrThrWgtRelator, evc_DispSimRelator);

 public:
  EBS_ASSIGNS_THROUGH(evc_DispSimRelator);

  egc_DispCueArrThrWgtRelator() = default;

  bool cue1ClassOk(const ebs_ClassId& classId) const override;
  bool cue2ClassOk(const ebs_ClassId& classId) const override;

  // Nodes without a weight keep their similarity; the threshold applies to the weighted one.
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  using evc_DispSimRelator::sim;

  float thresholdE = 0;
  ebs_FloatArr nodeWeightArrE;
};

}  // namespace pictor
