// The liveness check: over a sequence of frames of one face it tells a live face from a still
// picture of one. Each frame's face is normalised onto a reference graph, the Gabor magnitudes at
// the landmarks become a unit feature vector, and two analysers project it; the projections of
// the last `bufSizeE` frames are kept in two rings. A live face moves and changes expression, so
// its two projections spread differently from a photo's: the confidence is
// 1 / (1 + exp(-(spread 1 - spread 2) * fermi factor)), and 0 until the rings are full.
//
// The command "reset" (no argument) starts a new sequence, as reading does. Only the confidence
// of the carrier changes.
#pragma once

#include <vector>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egc/gabor_param.h"
#include "pictor/face_toolkit/egc/hom_cue_arrs.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

class vfr_LiveCheckModule : public epi_Module {
  EBS_CLASS(vfr_LiveCheckModule, epi_Module);

 public:
  vfr_LiveCheckModule() = default;

  // Throws for a buffer size below 1, which can hold no frame.
  void inProcess() const override;
  void reset() override;
  void resolveFileRefs() override;

  using epi_Module::execute;
  ebs_ObjectPtr execute(const ebs_String& command, const ebs_ObjectList& arguments) override;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override { return command == "reset"; }

  // The spread of a ring: the summed squared distances of its vectors to their mean, over the
  // count less one; 0 for a ring of one vector. Throws for vectors of different lengths.
  static float spread(const std::vector<ets_FloatVec>& ring);

  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph of the normalised face
  float scaleFactorE = 1;
  int32_t workWidthE = 128;
  bool histEqualizationE = true;
  egc_GaborParam gaborParamE;
  ebs_ObjectRef analyzerE;  // an ebs_ObjectSet of two ets_VectorMaps, under ids 0 and 1
  int32_t bufSizeE = 10;
  float fermiFactorE = 500;

 private:
  ets_FloatVec featureVector(const epi_CommonDCR& carrier) const;
  float score(const ets_FloatVec& features) const;

  mutable int32_t frameE = 0;
  mutable bool sizedE = false;
  mutable std::vector<ets_FloatVec> ring1E;
  mutable std::vector<ets_FloatVec> ring2E;
  mutable egc_APhHomCueArr jetsE;
};

}  // namespace pictor
