// The creators that take Gabor jets at the nodes of a reference graph bent onto the face:
// - vfr_GaborFeatureVectorCreator writes the jets' magnitudes and/or phases;
// - vfr_GradPhaseFeatureVectorCreator writes how the phases change from each node to a ring of
//   points around it, less the change that the displacement alone would cause.
// Both can mirror the jets of flagged nodes so that the two face halves become comparable.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/egc/gabor_param.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"
#include "pictor/face_toolkit/vfr/feature_vector_creators.h"

namespace pictor {

// Which parts of the jets form the vector.
enum vfr_CmplVecDataType : int32_t {
  vfr_ABS_ONLY = 0,
  vfr_PHS_ONLY = 1,
  vfr_ABS_PHS_CONCAT = 2,  // all magnitudes, then all phases
  vfr_ABS_PHS_INTERL = 3,  // magnitude and phase of each element in turn
};

// From and to the enumerator's name; both throw for what is none.
const char* vfr_name(vfr_CmplVecDataType type);
vfr_CmplVecDataType vfr_cmplVecDataType(const char* name);

// The name in text, the number in binary.
esm_OutStream& operator<<(esm_OutStream& out, vfr_CmplVecDataType type);
esm_InStream& operator>>(esm_InStream& in, vfr_CmplVecDataType& type);

// Phases are in radians. The confidence is 1.
class vfr_GaborFeatureVectorCreator : public vfr_FeatureVectorCreator {
  EBS_CLASS(vfr_GaborFeatureVectorCreator, vfr_FeatureVectorCreator);

 public:
  EBS_ASSIGNS_THROUGH(vfr_FeatureVectorCreator);

  vfr_GaborFeatureVectorCreator() = default;

  // Throws for a picture that is no eim_ByteImage, a reference graph without eye nodes, and
  // mirroring with a bank that is not in compact form.
  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;

  int32_t kernelCount() const override { return gaborParamE.size(); }
  void resolveFileRefs() override;

  egc_GaborParam gaborParamE;
  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph with eye nodes 0 and 1
  int32_t filterBitE = -1;  // when not -1, only nodes with this flag get jets
  int32_t mirrorBitE = -1;  // when not -1, the jets of nodes with this flag are mirrored
  float eyeDistanceE = 100;
  int32_t workWidthE = 128;
  bool backgroundSuppressionE = false;
  bool histEqualizationE = false;
  vfr_CmplVecDataType cmplVecDataTypeE = vfr_ABS_ONLY;
  bool normalizeVectorE = true;
  ebs_ObjectRef vectorMapE;  // an optional ets_VectorMap
};

// Mirrors the jet of a compact bank left to right: within each level, directions k and D - k
// swap for 0 < k < D - k, and the phase of direction 0 is negated.
void vfr_mirrorJet(ebs_AbsPhase* jet, int32_t levels, int32_t directions);

// For every used node, level and ring point, one value per direction (and as many again for the
// neighbouring ring points with triangles): the measured phase difference less the one the
// displacement predicts, in radians. The vector is not normalised; the confidence is 1.
class vfr_GradPhaseFeatureVectorCreator : public vfr_FeatureVectorCreator {
  EBS_CLASS(vfr_GradPhaseFeatureVectorCreator, vfr_FeatureVectorCreator);

 public:
  EBS_ASSIGNS_THROUGH(vfr_FeatureVectorCreator);

  vfr_GradPhaseFeatureVectorCreator() = default;

  // Throws as the Gabor-jet creator does, for a bank that is not in compact form, and for a
  // vector too long to hold.
  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;

  int32_t kernelCount() const override { return gaborParamE.size(); }
  void resolveFileRefs() override;

  egc_GaborParam gaborParamE;  // must be in compact form
  ebs_ObjectRef refGraphE;
  int32_t filterBitE = -1;
  int32_t mirrorBitE = -1;
  float eyeDistanceE = 100;
  int32_t workWidthE = 128;
  bool backgroundSuppressionE = false;
  bool histEqualizationE = false;
  float radiusE = 0;           // of the ring, in wavelengths of the level
  int32_t displacementsE = 0;  // ring points
  bool trianglesE = false;     // also the differences between neighbouring ring points
  ebs_ObjectRef vectorMapE;
};

}  // namespace pictor
