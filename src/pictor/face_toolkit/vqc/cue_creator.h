// The cue creator of compact templates: a feature-vector creator turns a face's picture and
// landmark graph into a float vector, the quantiser packs it, and the creator stamps the cue with
// its format, picture and inverse norm, or converts it into a sealed advanced cue that carries the
// face's score.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vcv/creators.h"
#include "pictor/face_toolkit/vqc/cues.h"

namespace pictor {

class vqc_Quantizer;

// The inverse norm that makes a raw self similarity 1: 1 / sqrt(raw), or 1 for a raw self
// similarity of 1e-20 or less.
float vqc_invNorm(float rawSelfSim);

class vqc_CueCreator : public vcv_CueCreator {
  EBS_CLASS(vqc_CueCreator, vcv_CueCreator);

 public:
  vqc_CueCreator() = default;

  const ebs_ClassId& templateClassId() const override { return cuePidE; }
  // An eim_ByteImage.
  const ebs_ClassId& imageClassId() const override;
  int32_t cueFormatId() const override { return cueFormatIdE; }

  // Fills the cue, which must be of the class `cue pid` names, and returns the score. A vqc_Cue
  // gets the format id, the picture's stamp (0 for a picture that is no eim_ByteImage) and the
  // inverse norm; a vqc_AdvancedCue the format id, the score and the inverse norm. Throws for a
  // missing or wrong creator, quantiser or relator, and for a cue of another class, leaving the
  // cue as it was.
  float process(const eim_Image& image, const egp_SpatialGraph& graph, float score,
                evc_Cue& cue) const override;

  void resolveFileRefs() override;

  ebs_ObjectRef fvcE;  // a vcv_FeatureVectorCreator
  ebs_ObjectRef qtzE;  // a vqc_Quantizer
  ebs_ObjectRef relE;  // none, or the relator of the inverse norm: plain or advanced, as the cue
  int32_t cueFormatIdE = 0;
  ebs_ClassId cuePidE = vqc_Cue::staticClassId();

 private:
  // The quantised cue of the face, without format, stamp or norm.
  vqc_Cue quantised(const eim_Image& image, const egp_SpatialGraph& graph) const;
};

}  // namespace pictor
