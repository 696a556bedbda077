// The local features: trained cascades that decide whether a small grey window shows what they
// were trained for. A cascade's stages each add their output to a running activity and reject the
// window when it falls below the stage's threshold.
//
// An opinion carries an evaluation: the activity, the stages passed and attempted, the status (0
// every active stage passed, -1 rejected, 1 accepted early) and the confidence, the sum over the
// passed stages of the running activity's margin above their thresholds. Features that continue
// one opinion form one long cascade.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/vde/graph_measures.h"

namespace pictor {

class ebs_IntAssoc;
class vlf_Patch;

// The pose a feature was trained for (degrees) with its tolerances, and the landmark pair whose
// distance sets the feature's scale.
class vlf_Specs : public ebs_Object {
  EBS_VALUE_CLASS(vlf_Specs, ebs_Object);

 public:
  vlf_Specs() = default;

  // Turns the roll, keeping it in [-180, 180].
  void addRoll(float angle);
  // The pose of the mirror image about the vertical (0) or horizontal (90) axis; other angles
  // throw.
  void mirror(float angle);
  void mirrorVertically() { mirror(0); }
  void mirrorHorizontally() { mirror(90); }

  float tiltE = 0;
  float panE = 0;
  float rollE = 0;
  float tiltDevE = 0;
  float panDevE = 0;
  float rollDevE = 0;
  float transDevE = 0;
  float scaleDevE = -1;
  vde_RefDistance refDistanceE{0, 0, 1};
};

enum vlf_Status : int32_t {
  vlf_kRejected = -1,
  vlf_kPassed = 0,
  vlf_kAccepted = 1,
};

class vlf_Opinion : public ebs_Object {
  EBS_VALUE_CLASS(vlf_Opinion, ebs_Object);

 public:
  vlf_Opinion() = default;

  // The start of a window's evaluation: nothing passed, rejected until a stage passes. The hit
  // count belongs to the caller and stays.
  void reset() {
    activityE = 0;
    stageE = stagesE = 0;
    statusE = vlf_kRejected;
    confidenceE = 0;
  }
  static vlf_Opinion fresh() {
    vlf_Opinion opinion;
    opinion.reset();
    return opinion;
  }

  // The passed stages and a logistic fraction of the confidence: the detectors' confidence.
  double score() const;

  float activityE = 0;
  uint32_t stageE = 0;   // stages passed
  uint32_t stagesE = 0;  // stages attempted
  int32_t statusE = vlf_kPassed;
  float confidenceE = 0;
  int32_t hitE = 1;  // carried for the caller
};

class vlf_Feature : public ebs_Object {
  EBS_CLASS(vlf_Feature, ebs_Object);

 public:
  using Specs = vlf_Specs;
  using Opinion = vlf_Opinion;

  vlf_Feature() = default;

  // The scan step that the translation tolerance allows: floor(2 trans dev).
  virtual int32_t transRange() const;

  // The base throws for these: only concrete features have atoms, stages and specs.
  virtual int32_t atoms() const;
  virtual int32_t stages() const;
  virtual int32_t activeStages() const;
  virtual float fpr(int32_t stages) const;
  virtual const vlf_Specs& specs() const;
  virtual int32_t patchWidth() const;
  virtual int32_t patchHeight() const;
  virtual void specs(const vlf_Specs& specs);
  virtual void activeStages(int32_t stages);
  virtual void resetActiveStages();
  // Throws unless the feature's tables fit together and every atom lies in the window.
  virtual void checkIntegrity() const;

  // The sum of the active stages' outputs, without rejection.
  virtual float activity(const vlf_Patch& patch) const = 0;

  // Runs the cascade on top of the opinion; returns its status.
  virtual int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const = 0;
  // On a fresh opinion.
  virtual int32_t process(const vlf_Patch& patch) const;
  // With the window's contrast normalisation given by the caller; the base ignores it.
  virtual int32_t process(const vlf_Patch& patch, float norm) const;
  virtual int32_t process(const vlf_Patch& patch, float norm, vlf_Opinion& opinion) const;

  // Turns the feature by a multiple of 90 degrees (positive clockwise), or mirrors it about the
  // vertical (0) or horizontal (90) axis; the specs follow.
  virtual void roll(float angle) = 0;
  virtual void mirror(float angle) = 0;
};

// Applies commands such as "mirror hor; roll -90; active stages = 5;" to a loaded feature, left to
// right; blanks are ignored. Commands before a failing one stay applied.
void vlf_configure(vlf_Feature& feature, const ebs_String& command);

// The (left id, right id) pairs of a landmark registry whose names differ in "Left" and "Right".
ebs_IntArr vlf_leftRightIdMap(const ebs_IntAssoc& registry);
// The id of the landmark's mirror partner, or the id itself when it has none.
int32_t vlf_mirrorId(const ebs_IntAssoc& registry, int32_t id);

}  // namespace pictor
