// Gabor jets at cues: the magnitudes of the responses of a cue's kernels (its levels times its
// orientations) at one point of a grey picture. No kernel is stored: each response is summed
// directly over the pixels of the kernel's support disc, in fixed point, with the envelope from
// separable per-row and per-column tables and the carrier from a sine table.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/ets/geometry/matrices.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/vfv/cue_models.h"

namespace pictor {

// The tables and scratch rows of the fixed-point response. Assignment copies nothing, since the
// tables are rebuilt on demand. One object serves one computation at a time: its rows change with
// every response, also through a const reference.
class vfv_Gabor : public ebs_Object {
  EBS_CLASS(vfv_Gabor, ebs_Object);

 public:
  vfv_Gabor() = default;

  struct Response {
    float re = 0;
    float im = 0;
  };

  // Builds the tables unless they are built.
  void init() const;
  bool initialized() const { return initializedE; }

  // The response at q of the kernel with wave vector kv (radians per pixel) and envelope width
  // sigma per wavelength, cut where the envelope falls below exp(-lnP). In closed form it is
  //   (k^2 / sigma^2) sum over the disc of (I - mean I) exp(-k^2 d^2 / (2 sigma^2)) exp(-i k.d),
  // d being a pixel centre, (c + 0.5, r + 0.5), less q: the disc's mean grey value stands in for
  // the usual DC term. A zero wave vector or sigma, and a disc without pixel centres, give 0.
  Response response(const eim_ByteImage& image, const ets_Float2DVec& q, const ets_Float2DVec& kv,
                    float sigma, float lnP) const;

  void clear() override;

  // The tables: entry i of the sine table is 1024 sin(i pi / 128); entry i of the Gaussian table
  // is 1024 exp(-x^2) with x = (i - 512) / 128.
  const std::vector<int16_t>& sineTable() const { return sineE; }
  const std::vector<int16_t>& gaussTable() const { return gaussE; }

 private:
  // Envelope factors of consecutive pixel centres, the first at offset d0 from the centre.
  void fillEnvelope(std::vector<int16_t>& row, int32_t count, float d0, int32_t gstep) const;

  mutable std::vector<int16_t> sineE;
  mutable std::vector<int16_t> gaussE;
  mutable std::vector<int16_t> columnsE;
  mutable std::vector<int16_t> rowsE;
  mutable bool initializedE = false;
};

// How a jet is taken: where the point and the surface turn come from, and what is checked and
// done to the result.
struct vfv_JetSampling {
  const char* signature = "";
  bool checkSigma = true;  // refuse a sigma of 0
  bool normalize = true;   // scale the jet to unit length, unless it is all 0
  // With a transform, the point is warp(alt(pos)) and the kernels follow alt's matrix; without,
  // the point is (pos x, pos y).
  const ets_Float3DAlt* alt = nullptr;
  const ets_VectorMap2D* warp = nullptr;
  // Below 180 degrees, the surface is turned back to this depth angle at most.
  float maxDepthAngle = 180;
};

// The rotation that turns the viewing direction (0, 0, -1) into the normalised surface normal; the
// identity for a normal that faces the viewer or has no turn axis.
ets_Float3DMat vfv_surfaceRotation(const ets_Float3DVec& surface);

// Turns the surface back so that the depth angle of the third column of a is maxDegrees at most.
ets_Float3DMat vfv_limitDepth(const ets_Float3DMat& a, float maxDegrees);

// The surface frame of a sampling: alt's matrix (if any) times the cue's surface rotation, depth
// limited as asked.
ets_Float3DMat vfv_cueFrame(const vfv_CueInfo& cue, const ets_Float3DAlt* alt, float maxDepthAngle);

// The jet of the cue, level after level, levels x |spin| values. Throws, with the sampling's
// signature, for a sigma of 0 (when checked) and a precision neither 0 nor at least 1.
void vfv_sampleJet(const vfv_CueInfo& cue, const eim_ByteImage& image, const vfv_Gabor& gabor,
                   const vfv_JetSampling& sampling, ets_FloatVec& jet);

}  // namespace pictor
