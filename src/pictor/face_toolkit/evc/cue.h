// A cue is a piece of visual evidence about a face, such as a feature vector or a graph of jets,
// that can be compared with another cue of its family. Some can be exported (templates.h).
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

class ets_FloatVec;
class evc_Relator;

// What a family does not provide throws.
class evc_Cue : public ebs_Object {
  EBS_VALUE_CLASS(evc_Cue, ebs_Object);

 public:
  // Assignment through this type; it copies nothing here, and the jets make it their
  // class-checked assignment (EBS_ASSIGNS_THROUGH).
  virtual evc_Cue& operator=(const evc_Cue&) { return *this; }
  evc_Cue() = default;
  evc_Cue(const evc_Cue&) = default;

  // Only cues of one format can be compared. -1 stands for none.
  virtual int32_t formatId() const { return -1; }

  // The cue's quality; -1 when it has none.
  virtual float score() const { return -1; }
  virtual void score(float value);

  // The cue as a template. Sizes count words, and the results are the words written and read.
  virtual int32_t exportSize() const { return 0; }
  virtual int32_t exportArr(uint32_t* words, int32_t size) const;
  virtual int32_t importArr(const uint32_t* words, int32_t size);

  virtual float sim(const evc_Cue& other) const;
  virtual float simBy(const evc_Cue& other, const evc_Relator& relator) const;

  // The similarity, and the displacement that would best align the other cue with this one.
  virtual float disp(const evc_Cue& other, ets_Float2DVec& displacement) const;

  // How the two cues relate, component by component.
  virtual void vec(const evc_Cue& other, ets_FloatVec& relations) const;

  // What the cue was made with, for `mode`; none unless the family has it. The Gabor families
  // give the evc_Trafo that turns images into cues like this one with their wavelet bank, at the
  // precision `mode`.
  virtual ebs_ObjectPtr paramPtr(int32_t mode) const { return {}; }
};

// The object as a cue, or an ert_Error. Unlike ebs_checkedCast it also takes the cue classes that
// the class table has under another base.
const evc_Cue& evc_asCue(const ebs_Object& object);

class evc_CuePtr : public ert_TmplPtr<evc_Cue> {
 public:
  using ert_TmplPtr::ert_TmplPtr;

  // Points at a new cue of the class; throws when that is no cue class.
  evc_CuePtr& create(const ebs_ClassId& classId);
};

}  // namespace pictor
