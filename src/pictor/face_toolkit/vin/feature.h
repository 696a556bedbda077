// Network features: local features whose score is a network's first output on the patch, judged
// by a single stage with one rejection threshold. A trained network can take the place of a
// cascade in a module file, since detectors and classifiers use both through vlf_Feature.
//
// vin_Feature runs a float network on the patch as (pixel - 128) x 0.0078, or contrast-normalised.
// vin_Int8Feature runs an 8-bit network on pixel - 128 at exponent -7, or normalised; it also
// accepts a float network in its file and converts it while reading.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_stack.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vin/net.h"
#include "pictor/face_toolkit/vlf/feature.h"

namespace pictor {

// What the two features share; Net is vin_Net or vin_Int8Net.
template <class Net>
class vin_TmplFeature : public vlf_Feature {
 public:
  int32_t stages() const override { return 1; }
  int32_t activeStages() const override { return 1; }
  const vlf_Specs& specs() const override { return specsE; }
  void specs(const vlf_Specs& specs) override { specsE = specs; }
  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }

  // Throws unless a network of the right class reads the patch size and has an output.
  void checkIntegrity() const override;

  // The network's output times factor; 0 without a network. The patch must have the feature's
  // size.
  float activity(const vlf_Patch& patch) const override;

  // One stage on top of the opinion: the output times factor is added to its activity, and the
  // patch is rejected (-1) unless the activity then exceeds rej thr (0).
  int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const override;
  using vlf_Feature::process;

  // A network feature cannot be turned or mirrored.
  void roll(float angle) override;
  void mirror(float angle) override;

  void clear() override { netE.release(); }
  void resolveFileRefs() override { netE.resolveFileRefs(); }

  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  float groundVarianceE = 0;  // added to the patch variance when normalising
  float minVarianceE = 0;     // the least variance when normalising (float feature only)
  vlf_Specs specsE;
  float factorE = 1;
  float rejThrE = 0;
  bool normalizeVarianceE = false;
  ebs_ObjectRef netE;
  // Whether an accepted patch adds its margin to the confidence (classic) or the margin + 1 and a
  // rejected one 1 / (1 - margin).
  bool classicConfidenceE = true;

 protected:
  vin_TmplFeature() = default;

  // The network's output on the patch, without factor.
  virtual float networkOutput(const vlf_Patch& patch) const = 0;

  const Net* net() const;
};

class vin_Feature : public vin_TmplFeature<vin_Net> {
  EBS_CLASS(vin_Feature, vlf_Feature);

 public:
  vin_Feature() = default;

  // The patch as the network's front image.
  void patchImage(const vlf_Patch& patch, vin_Image& image) const;

 private:
  float networkOutput(const vlf_Patch& patch) const override;

  mutable vin_Image imageE;  // working image
};

class vin_Int8Feature : public vin_TmplFeature<vin_Int8Net> {
  EBS_CLASS(vin_Int8Feature, vlf_Feature);

 public:
  vin_Int8Feature() = default;

  // The patch as the network's front image. A flat patch, whose variance leaves no scale to
  // normalise by, is given as without normalisation.
  void patchImage(const vlf_Patch& patch, vin_Int8Image& image) const;

 private:
  float networkOutput(const vlf_Patch& patch) const override;
  void checkNet();

  mutable vin_Int8Image imageE;    // working image
  mutable ebs_ObjectStack stackE;  // scratch of the network's passes
};

}  // namespace pictor
