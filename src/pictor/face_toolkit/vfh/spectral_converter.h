// The spectral patch converter: after the face normalisation it cuts a square patch around every
// selected node, takes the magnitudes of the patch's Fourier transform, keeps a band of radial
// frequencies weighted by frequency, and stores the vectors with per-patch thresholds and weights
// as a vfr_SivCue, or packed as a vfh_BitVecArrCue.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

// The frequency-weighted band of a patch's centred magnitude spectrum (zero frequency at
// (half, half)): the upper half of it, row by row, each element times its radius r, where
// fMin <= r pi / half < fMax. The centre row is not reached, so every radius is at least 1.
ets_FloatVec vfh_spectralBand(const eim_FloatImage& spectrum, int32_t half, float fMin, float fMax);

class vfh_Converter : public epi_Module {
  EBS_CLASS(vfh_Converter, epi_Module);

 public:
  // How the cue stores each vector.
  static constexpr int32_t kFloatBits = 32;
  static constexpr int32_t kSignBits = 1;

  vfh_Converter() = default;

  // Faces below the gates lose their visual cue and get none. Throws for a reference graph
  // without eye nodes or patch nodes, per-patch values it cannot read, a region analyzer, and a
  // patch width that is no power of two of at least 8.
  void inProcess() const override;
  void resolveFileRefs() override;

  // The per-patch values: an ebs_FloatObj serves every patch, an ebs_FloatArr has an entry per
  // patch index; without either, the band is 0 to 2 pi and threshold and equal error rate are 0.
  // Throws for another class and for an array without the entry.
  float fMin(int32_t index) const;
  float fMax(int32_t index) const;
  float thr(int32_t index) const;
  float eer(int32_t index) const;

  ebs_ObjectRef lmRefE;
  ebs_ObjectRef refGraphE;
  float eyeDistanceE = 0;
  int32_t patchWidthE = 0;  // P; the band reads the upper half of the P x P spectrum
  int32_t patchBitE = 0;    // the flag of the patch nodes; -1 for all nodes
  bool warpImageE = true;
  ebs_ObjectRef fMinE;            // lower band limit, in radians
  ebs_ObjectRef fMaxE;            // upper band limit, exclusive
  ebs_ObjectRef uniMapE;          // an ets_VectorMap for every vector, or empty
  ebs_ObjectRef vectorMapArrE;    // an ebs_ObjectArr of ets_VectorMaps by patch index
  ebs_ObjectRef eerE;             // equal error rate by patch index
  ebs_ObjectRef thrE;             // threshold by patch index
  ebs_ObjectRef regionAnalyzerE;  // no longer supported: must stay empty
  int32_t subDimE = -1;           // leading elements kept; -1 for all
  int32_t cueVectorsE = -1;       // patches of lowest equal error rate kept; -1 for all
  bool zeroAvgE = false;
  bool normalizeE = true;
  int32_t cueBitsE = 0;  // kFloatBits, kSignBits, or the bits of a compact vector
  int32_t cueFormatIdE = 0;
  float fermiCenterE = 0.5f;
  float fermiFactorE = 4.0f;
  float minEyeDistanceE = -1;
  float minConfidenceE = -1;
  bool createBitVecArrCueE = false;
};

}  // namespace pictor
