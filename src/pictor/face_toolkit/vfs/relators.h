// Relators built on the maps and normalisers of this library.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

// The first cue's relation vector to the second, scored by the scalar map and taken from [-1, 1]
// onto [0, 1]; without a scalar map, the sum of the relation vector.
class vfs_ScalarMapRelator : public evc_Relator {
  EBS_CLASS(vfs_ScalarMapRelator, evc_Relator);

 public:
  vfs_ScalarMapRelator() = default;

  using evc_Relator::sim;
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;

  ebs_ObjectRef scalarMapE;  // an ets_ScalarMap, or empty
};

// Compares a cue with each cue of a gallery through the relator it holds (or, without one, the
// cues' own similarity), then normalises the whole array when it holds a normaliser.
class vfs_RelatorSimNormerArrRelator : public evc_ArrRelator {
  EBS_CLASS(vfs_RelatorSimNormerArrRelator, evc_ArrRelator);

 public:
  vfs_RelatorSimNormerArrRelator() = default;

  void sim(const evc_Cue& cue, const ebs_ObjectCollection& cues,
           ebs_FloatArr& similarities) const override;

  ebs_ObjectRef relatorE;    // an evc_Relator, or empty
  ebs_ObjectRef simNormerE;  // a vfs_SimNormer, or empty
};

}  // namespace pictor
