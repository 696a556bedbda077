// Cue models: where on a face, and with which kernels or patches, the feature-vector creators of
// this library sample it. A cue holds one sampling point in the model's frame, the orientation of
// the face surface there and the parameters of its Gabor jet or patch. Models are read with their
// creators and are never changed by them.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

class eim_ByteImage;
class ets_Float3DAlt;
class ets_FloatVec;
class ets_VectorMap2D;
class vfv_Gabor;

class vfv_CueInfo : public ebs_Object {
  EBS_VALUE_CLASS(vfv_CueInfo, ebs_Object);

 public:
  vfv_CueInfo() = default;

  // The distance in pixels at which the envelope of the cue's widest kernel falls to 1/prec.
  // Throws for a precision that is neither 0 (standing for 100) nor at least 1.
  float effRadius() const;

  // Turns the cue into its mirror image about the vertical line x = xCenter.
  void mirror(float xCenter);

  // The jet has levels x |spin| values.
  int32_t jetSize() const;

  // The cue's jet at warp(alt(pos)), its kernels turned by alt and the surface, not normalised. A
  // sigma of 0 gives zeros; a precision neither 0 nor at least 1 throws.
  void getAbsGaborJet(const eim_ByteImage& image, const ets_Float3DAlt& alt,
                      const ets_VectorMap2D& warp, const vfv_Gabor& gabor, ets_FloatVec& jet) const;

  ets_Float3DVec posE;
  ets_Float3DVec surfaceE;  // the face's normal there; (0, 0, -1) faces the viewer
  float kE = 0;             // wave number of the first level, radians per pixel
  float factorE = 0;        // ratio of the wave numbers of consecutive levels
  float sigmaE = 0;         // envelope width per wavelength: its deviation is sigma / k pixels
  float radiusE = 0;        // patch radius in pixels
  float angE = 0;           // direction of the first orientation, degrees
  float axpE = 0;           // the orientations of a level span pi * 0.5^axp
  int32_t levelsE = 0;
  int32_t spinE = 0;     // orientations per level; its sign is their sense, negative also mirrors
  float precE = 0;       // kernels are cut where the envelope falls below 1/prec; 0 stands for 100
  float scoreE = 0;      // carried along, not used by the creators
  ebs_ObjectRef ivmapE;  // an optional eim_ImageVecMap turning the patch into its vector
  ebs_ObjectRef mapE;    // an optional ets_VectorMap applied to the patch vector

 private:
  void writeCue(esm_OutStream& out) const;
  void readCue(esm_InStream& in);
  void readText(esm_InStream& in, int32_t version);
  void readBinary(esm_InStream& in, int32_t version);
};

// An indexed set of cues. Indices run from 0 to size() - 1 and are not checked.
class vfv_CueModel : public ebs_Object {
  EBS_INTERFACE_CLASS(vfv_CueModel, ebs_Object);

 public:
  vfv_CueModel() = default;

  virtual int32_t size() const = 0;
  vfv_CueInfo cueInfo(int32_t index) const;
  virtual void cueInfo(int32_t index, vfv_CueInfo& info) const = 0;
  // levels x |spin| of the cue.
  virtual int32_t cueSize(int32_t index) const = 0;
  // The sum of cueSize over all cues.
  virtual int32_t totalSize() const;
};

class vfv_CueInfoList : public vfv_CueModel {
  EBS_CLASS(vfv_CueInfoList, vfv_CueModel);

 public:
  EBS_ASSIGNS_THROUGH(vfv_CueModel);

  vfv_CueInfoList() = default;

  int32_t size() const override { return listE.size(); }
  using vfv_CueModel::cueInfo;
  void cueInfo(int32_t index, vfv_CueInfo& info) const override;
  int32_t cueSize(int32_t index) const override;

  ebs_ObjectList listE;  // of vfv_CueInfo
};

// The cues of a base model paired with their mirror images: cue 2j is the base model's cue j,
// cue 2j + 1 its mirror about the vertical line x = x center.
class vfv_SymCueModel : public vfv_CueModel {
  EBS_CLASS(vfv_SymCueModel, vfv_CueModel);

 public:
  EBS_ASSIGNS_THROUGH(vfv_CueModel);

  vfv_SymCueModel() = default;

  // A view of `model` itself, which it shares without copying.
  vfv_SymCueModel(const ebs_ObjectRef& model, float xCenter);

  int32_t size() const override { return 2 * base().size(); }
  using vfv_CueModel::cueInfo;
  void cueInfo(int32_t index, vfv_CueInfo& info) const override;
  int32_t cueSize(int32_t index) const override { return base().cueSize(index / 2); }
  int32_t totalSize() const override { return 2 * base().totalSize(); }

  ebs_ObjectRef baseModelE;  // a vfv_CueModel
  float xCenterE = 0;

 private:
  const vfv_CueModel& base() const { return baseModelE.object<vfv_CueModel>(); }
};

}  // namespace pictor
