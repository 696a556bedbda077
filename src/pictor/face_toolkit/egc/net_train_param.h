// What a training of network jet graphs takes, and the integrator that scores a graph with a
// trained network. The records hold values only; the training that uses them is elsewhere.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/egc/gabor_param.h"
#include "pictor/face_toolkit/ege/rbf_maps.h"
#include "pictor/face_toolkit/enn/learn_param.h"
#include "pictor/face_toolkit/enn/mlp_net.h"
#include "pictor/face_toolkit/enn/train_param.h"
#include "pictor/face_toolkit/ets/geometry/alt_type.h"
#include "pictor/face_toolkit/evc/cue_graph.h"

namespace pictor {

// How the training images are made: their size, how graphs are aligned and warped onto them, and
// the bank of the jets.
class egc_TrainDataParam : public ebs_Object {
  EBS_CLASS(egc_TrainDataParam, ebs_Object);

 public:
  egc_TrainDataParam() = default;

  // The other is of this class or derived, with the same values (banks as egc_GaborParam compares
  // them).
  bool equals(const ebs_Object& other) const override;

  int32_t imageWidthE = 128;
  int32_t imageHeightE = 128;
  ets_AltType gtAltTypeE = ets_RIGID_MIRROR;  // for the ground-truth graphs
  ets_AltType pgAltTypeE = ets_RIGID_MIRROR;  // for the probe graphs
  ege_RBFType pgRbfTypeE = ege_RBF_LINEAR;
  float scaleFactorE = 1;
  egc_GaborParam gaborParamE;
};

// Everything one training run of a network jet graph needs, with the untrained network.
class egc_NetGraphTrainParam : public evc_GraphTrainParam {
  EBS_CLASS(egc_NetGraphTrainParam, evc_GraphTrainParam);

 public:
  egc_NetGraphTrainParam() = default;

  // The other is of this class or derived, with equal members.
  bool equals(const ebs_Object& other) const override;

  egc_TrainDataParam trainDataParamE;
  enn_ActivityScheme activitySchemeE;
  enn_TrainParam trainParamE;
  enn_MlpLearnParam learnParamE;
  enn_MlpNet rawNodeNetE;
};

// Scores a graph's similarities by the first output of a network. Any enn_Net can be assigned to
// it, which stores a copy of the network.
class egc_NetIntegrator : public evc_Integrator {
  EBS_CLASS(egc_NetIntegrator, evc_Integrator);

 public:
  egc_NetIntegrator() = default;

  // Throws without a network, and as the network's recall does.
  float integrate(const ebs_FloatArr& similarities) const override;

  void clear() override { netRefE.release(); }

  ebs_ObjectRef netRefE;  // an enn_Net
};

}  // namespace pictor
