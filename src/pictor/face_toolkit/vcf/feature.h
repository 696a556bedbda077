// The window classifiers of the colour detector. A feature is a cascade of stages; each stage adds
// the activations of its atoms (small measurements of the window) to a running activity and
// rejects the window when the activity falls below the stage's threshold. Only the first "active
// stages" take part, so fewer active stages make a cascade more permissive.
//
// An opinion carries a cascade's result, and lets a sequence of features continue one cascade:
// the activity, the stages passed and evaluated, the status (0 every evaluated stage passed, -1
// rejected, 1 accepted early) and the confidence, the sum over passed stages of the activity's
// margin above the stage's threshold. A rejected window's confidence is that of the stages it
// passed, so it is never negative; the detector keeps the best of them when it finds no face.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/vcf/specs.h"

namespace pictor {

class vcf_Patch;

enum vcf_Status : int32_t {
  vcf_kRejected = -1,
  vcf_kPassed = 0,
  vcf_kAccepted = 1,
};

class vcf_Opinion : public ebs_Object {
  EBS_VALUE_CLASS(vcf_Opinion, ebs_Object);

 public:
  vcf_Opinion() = default;

  // All five fields 0.
  void clear() override { *this = vcf_Opinion(); }

  // The start of an evaluation that has not yet passed anything.
  void reset(int32_t status) {
    *this = vcf_Opinion();
    statusE = status;
  }

  float activityE = 0;
  uint32_t stageE = 0;   // stages passed, summed over the features that continued the opinion
  uint32_t stagesE = 0;  // stages active in those features
  int32_t statusE = 0;
  float confidenceE = 0;
};

class vcf_Feature : public ebs_Object {
  EBS_CLASS(vcf_Feature, ebs_Object);

 public:
  using Specs = vcf_Specs;
  using Opinion = vcf_Opinion;

  vcf_Feature() = default;

  // The window step that the translation tolerance allows: floor(2 trans dev).
  virtual int32_t step() const;
  virtual int32_t patchWidth() const = 0;
  virtual int32_t patchHeight() const = 0;

  // The base throws for these: only concrete cascades have atoms and stages.
  virtual int32_t atoms() const;
  virtual int32_t stages() const;
  virtual int32_t activeStages() const;
  virtual float fpr(int32_t stages) const;  // no feature here provides it
  virtual const vcf_Specs& specs() const;
  virtual void specs(const vcf_Specs& specs);

  // Clipped to the stage count, not from below: 0 or less leaves no stage active.
  virtual void activeStages(int32_t stages);
  virtual void resetActiveStages();

  // Throws unless every atom lies in the window.
  virtual void checkIntegrity() const;

  // The sum of the activations of the active stages, without rejection.
  virtual float activity(const vcf_Patch& patch) const = 0;

  // Runs the cascade, continuing the opinion; returns its status.
  virtual int32_t evaluate(const vcf_Patch& patch, vcf_Opinion& opinion) const = 0;
  // On a fresh opinion.
  virtual int32_t evaluate(const vcf_Patch& patch) const;
  // With the window's 1 / sigma given by the caller; features that normalise per atom ignore it.
  virtual int32_t evaluate(const vcf_Patch& patch, float invSigma) const;
  virtual int32_t evaluate(const vcf_Patch& patch, float invSigma, vcf_Opinion& opinion) const;

  // Turns the window by a multiple of 90 degrees in [-270, 270] (positive clockwise), or mirrors
  // it about the vertical (0) or horizontal (90) axis; the specs follow. Other angles throw.
  virtual void roll(float angle) = 0;
  virtual void mirror(float angle) = 0;
};

}  // namespace pictor
