// The high-resolution creator describes fine skin and texture detail: it cuts a square patch around
// each flagged node of the face normalised to a fixed eye distance, fades the patch's edge to its
// mean, standardises it, and keeps the radius-weighted magnitudes of a ring-shaped band of its
// spectrum. Its confidence compares the face's radial spectral profile with a stored one, so that
// blurred or noisy faces score low.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vfr/feature_vector_creators.h"

namespace pictor {

// Whether the spectrum position at distance r from the centre (half, half) lies in the band:
// (fMin / pi) half <= r < (fMax / pi) half, fMin and fMax in radians per pixel.
class vfr_SpectralBand {
 public:
  vfr_SpectralBand(int32_t half, float fMin, float fMax);

  bool contains(float r) const { return lowE <= r && r < highE; }
  // The distance of row j, column k from the centre.
  float radius(int32_t j, int32_t k) const;
  // The positions of the upper half plane (rows 0 to half - 1, all 2 half columns) in the band.
  int32_t size() const { return sizeE; }

 private:
  int32_t halfE;
  float lowE;
  float highE;
  int32_t sizeE = 0;
};

class vfr_HighResFeatureVectorCreator : public vfr_FeatureVectorCreator {
  EBS_CLASS(vfr_HighResFeatureVectorCreator, vfr_FeatureVectorCreator);

 public:
  EBS_ASSIGNS_THROUGH(vfr_FeatureVectorCreator);

  vfr_HighResFeatureVectorCreator() = default;

  // The band vectors of the flagged nodes in node order, each normalised; the vector normalised as
  // a whole if asked and mapped if a map is set. The confidence is 1 without a profile, else the
  // logistic function of the profile's correlation with the stored one times the fermi factor.
  // Throws for a picture that is no eim_ByteImage, a reference graph without eye nodes and a
  // patch width that is not a power of 2 of at least 8.
  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                ets_FloatVec& vec) const override;

  void resolveFileRefs() override;

  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph with eye nodes 0 and 1
  float eyeDistanceE = 100;
  int32_t patchWidthE = 32;
  int32_t patchBitE = 12;  // -1 for all nodes
  bool warpImageE = true;  // bend the face onto the reference layout instead of a global fit
  float fMinE = 0.5f;      // band edges, radians per pixel
  float fMaxE = 1.5f;
  bool normalizeVectorE = true;
  ebs_ObjectRef vectorMapE;
  ets_FloatVec frqProfileVecE;  // the stored radial profile; its length is the number of bins
  float confFermiFactorE = 1;
};

}  // namespace pictor
