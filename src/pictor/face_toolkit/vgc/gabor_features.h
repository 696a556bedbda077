// The gender features that read Gabor jets of the face, aligned rigidly to a reference graph:
//
// - `vgc_GaborGenderFeature` lays the jet magnitudes of a regular grid out as a small byte mosaic
//   and scores it with a trained patch feature; its result lies in (-1, 1).
// - `vgc_LogLossGaborFeature` is a linear model over jet magnitudes at given places, with optional
//   pairwise products; its result is unbounded.
//
// Both prepare their wavelet bank when read or first used, and keep work images between calls:
// one feature must not be evaluated by two threads at once.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/egc/cue_images.h"
#include "pictor/face_toolkit/egc/gabor_param.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/vector_arrays.h"

namespace pictor {

// The jets of a face aligned into a square work image, at given points of that image.
class vgc_AlignedJets {
 public:
  // Warps the image by the transform into a side x side work image and takes the jets of the bank
  // at the points.
  const egc_APhHomCueArr& compute(const eim_ByteImage& image, const ets_Float2DAlt& alignment,
                                  int32_t side, const egc_GaborParam& bank,
                                  const ege_Cluster2D& points);

 private:
  eim_ByteImage workE;
  egc_APhSpcCueImg transformE;
  egc_APhHomCueArr jetsE;
};

class vgc_GaborGenderFeature : public ebs_Object {
  EBS_CLASS(vgc_GaborGenderFeature, ebs_Object);

 public:
  static constexpr int32_t kWorkSize = 128;  // side of the aligned face, pixels

  vgc_GaborGenderFeature() = default;

  // The score of the face at the landmark graph, tanh(activity / 200) of the mosaic.
  float process(const eim_ByteImage& image, const egp_SpatialGraph& graph) const;

  // The bank and the grid. Throws for a layout whose mosaic does not fit its patch.
  void prepare() const;

  // The patch of jet magnitudes that the scoring feature reads, after `process`.
  const ebs_ByteArr& mosaic() const { return patchE; }

  ebs_ObjectArr featureArrE;  // element 0, a vpf_Feature, scores the mosaic
  int32_t patchWidthE = 32;
  int32_t patchHeightE = 32;
  egp_SpatialGraph refGraphE;
  int32_t levelsE = 8;
  int32_t orientationsE = 8;

 private:
  // Block (i, j) of n x n pixels shows level i and orientation j over the grid.
  void layOutMosaic(const egc_APhHomCueArr& jets) const;

  mutable bool preparedE = false;
  mutable ege_Cluster2D gridE;
  mutable int32_t gridCountE = 0;  // grid points per side
  mutable egc_GaborParam bankE;
  mutable vgc_AlignedJets jetsE;
  mutable ebs_ByteArr patchE;
};

class vgc_LogLossGaborFeature : public ebs_Object {
  EBS_CLASS(vgc_LogLossGaborFeature, ebs_Object);

 public:
  vgc_LogLossGaborFeature() = default;

  // score adjust factor * the sum over the terms (x, y) of mag[x] * weight * (y = -1 ? 1 : mag[y]),
  // where mag[coefficient + location * jet length] are the magnitudes at the gabor locations.
  float process(const eim_ByteImage& image, const egp_SpatialGraph& graph) const;

  // The bank; throws unless dimension, terms and weights fit together.
  void prepare() const;

  int32_t featureDimensionE = 0;
  ets_Int2DVecArr featureIndicesE;
  ebs_FloatArr featureWeightsE;
  ege_Cluster2D gaborLocationsE;  // in the aligned image
  egp_SpatialGraph refGraphE;     // in the aligned image's coordinates
  int32_t levelsE = 8;
  int32_t orientationsE = 8;
  float maximumE = 1.4f;
  float factorE = 0.8333f;
  float sigmaE = 4.63f;
  float precisionE = 6.0f;
  int32_t workSizeE = 128;
  float scoreAdjustFactorE = 0.1f;

 private:
  mutable bool preparedE = false;
  mutable egc_GaborParam bankE;
  mutable vgc_AlignedJets jetsE;
  mutable ebs_FloatArr magnitudesE;
};

// tanh(activity / 200): the squashing of the gender features' trained activities.
float vgc_squashedActivity(float activity);

}  // namespace pictor
