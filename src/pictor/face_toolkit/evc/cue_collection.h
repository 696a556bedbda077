// Ordered collections of cues, which are cues themselves.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ets/geometry/vector_arrays.h"
#include "pictor/face_toolkit/evc/cue.h"

namespace pictor {

class evc_CueCollection : public evc_Cue {
  EBS_VALUE_CLASS(evc_CueCollection, evc_Cue);

 public:
  // Assignment through this type; it copies nothing here, and the jet arrays make it their
  // class-checked assignment (EBS_ASSIGNS_THROUGH).
  virtual evc_CueCollection& operator=(const evc_CueCollection&) { return *this; }
  evc_CueCollection() = default;
  evc_CueCollection(const evc_CueCollection&) = default;

  virtual int32_t size() const = 0;
  virtual const evc_Cue& cue(int32_t index) const = 0;

  // The means over the pairs that two collections have, or over the cues against a single other
  // one; 0 when there are none.
  float sim(const evc_Cue& other) const override;
  float disp(const evc_Cue& other, ets_Float2DVec& displacement) const override;

  // `disp` of each cue with its partner. The other collection must have at least as many.
  virtual void dispArr(const evc_CueCollection& other, ets_Float2DVecArr& displacements,
                       ebs_FloatArr& similarities) const;

  // That of the first cue.
  ebs_ObjectPtr paramPtr(int32_t precision) const override;
};

// Holds cues of any classes.
class evc_CueArr : public evc_CueCollection {
  EBS_CLASS(evc_CueArr, evc_CueCollection);

 public:
  // The template has the number of cues and the checksum word, then the cues' templates.
  static constexpr int32_t kCountWord = 2;
  static constexpr int32_t kChecksumWord = 3;
  static constexpr int32_t kHeaderWords = 4;

  evc_CueArr() = default;

  int32_t size() const override { return arrE.size(); }

  // Throws for an index outside the array and for an element that is no cue.
  const evc_Cue& cue(int32_t index) const override { return evc_asCue(arrE.object(index)); }

  // Importing does not test the array's checksum, and a failure leaves the array as it was.
  int32_t exportSize() const override;
  int32_t exportArr(uint32_t* words, int32_t size) const override;
  int32_t importArr(const uint32_t* words, int32_t size) override;

  void resolveFileRefs() override { arrE.resolveFileRefs(); }
  void clear() override { arrE.clear(); }
  void releaseBuffers() override { arrE.releaseBuffers(); }

  ebs_ObjectArr arrE;
};

}  // namespace pictor
