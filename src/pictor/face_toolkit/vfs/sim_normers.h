// Similarity normalisers: they rewrite all similarities of one probe to a gallery in place, from
// statistics of that array, so that one threshold serves every probe.
//
// An array keeps its size, and an empty one stays as it is. A normaliser whose statistic is of no
// use (fewer than four values, a zero sum, a zero spread) leaves the array unchanged.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"

namespace pictor {

// Any two normalisers count as equal.
class vfs_SimNormer : public ebs_Object {
  EBS_INTERFACE_CLASS(vfs_SimNormer, ebs_Object);

 public:
  vfs_SimNormer() = default;

  virtual void normalize(ebs_FloatArr& simArr) const = 0;
};

// Leaves the array as it is.
class vfs_DummySimNormer : public vfs_SimNormer {
  EBS_CLASS(vfs_DummySimNormer, vfs_SimNormer);

 public:
  EBS_ASSIGNS_THROUGH(vfs_SimNormer);

  vfs_DummySimNormer() = default;

  void normalize(ebs_FloatArr&) const override {}
};

// s -> (1 - m + s) / 2, m the mean of the array.
class vfs_AvgSimNormer : public vfs_SimNormer {
  EBS_CLASS(vfs_AvgSimNormer, vfs_SimNormer);

 public:
  EBS_ASSIGNS_THROUGH(vfs_SimNormer);

  vfs_AvgSimNormer() = default;

  void normalize(ebs_FloatArr& simArr) const override;
};

// s -> (1 - m + s) / 2, m the mean of the largest quarter of the array.
class vfs_MaxQSimNormer : public vfs_SimNormer {
  EBS_CLASS(vfs_MaxQSimNormer, vfs_SimNormer);

 public:
  EBS_ASSIGNS_THROUGH(vfs_SimNormer);

  vfs_MaxQSimNormer() = default;

  void normalize(ebs_FloatArr& simArr) const override;
};

// Scales the array so that the mean absolute similarity becomes the factor.
class vfs_L1SimNormer : public vfs_SimNormer {
  EBS_CLASS(vfs_L1SimNormer, vfs_SimNormer);

 public:
  EBS_ASSIGNS_THROUGH(vfs_SimNormer);

  vfs_L1SimNormer() = default;

  void normalize(ebs_FloatArr& simArr) const override;

  float factorE = 0.25f;
};

// Scales the array so that the root mean square becomes the factor.
class vfs_L2SimNormer : public vfs_SimNormer {
  EBS_CLASS(vfs_L2SimNormer, vfs_SimNormer);

 public:
  EBS_ASSIGNS_THROUGH(vfs_SimNormer);

  vfs_L2SimNormer() = default;

  void normalize(ebs_FloatArr& simArr) const override;

  float factorE = 0.25f;
};

// Scales the array so that the standard deviation becomes the factor; the mean stays in.
class vfs_StdDevSimNormer : public vfs_SimNormer {
  EBS_CLASS(vfs_StdDevSimNormer, vfs_SimNormer);

 public:
  EBS_ASSIGNS_THROUGH(vfs_SimNormer);

  vfs_StdDevSimNormer() = default;

  void normalize(ebs_FloatArr& simArr) const override;

  float factorE = 0.1f;
};

// Normalises only the similarities in [min sim, max sim), mapped onto [0, 1) and back, with the
// normaliser it holds; without one it changes nothing.
class vfs_WindowSimNormer : public vfs_SimNormer {
  EBS_CLASS(vfs_WindowSimNormer, vfs_SimNormer);

 public:
  EBS_ASSIGNS_THROUGH(vfs_SimNormer);

  vfs_WindowSimNormer() = default;

  void normalize(ebs_FloatArr& simArr) const override;

  float minSimE = 0;
  float maxSimE = 1;
  ebs_ObjectRef simNormerE;  // a vfs_SimNormer
};

// Applies its normalisers one after the other.
class vfs_SimNormerArr : public vfs_SimNormer {
  EBS_CLASS(vfs_SimNormerArr, vfs_SimNormer);

 public:
  EBS_ASSIGNS_THROUGH(vfs_SimNormer);

  vfs_SimNormerArr() = default;

  void normalize(ebs_FloatArr& simArr) const override;

  ebs_ObjectArr arrE;  // of vfs_SimNormer
};

}  // namespace pictor
