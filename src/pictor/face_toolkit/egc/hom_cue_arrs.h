// Homogeneous jet arrays: many jets of one wavelet bank in one block, jet j at entries
// j * length ... (j + 1) * length - 1. Any jet is handed out through the one working jet, whose
// view is pointed at it: reading costs no copy, and the answer of `cue` changes with the next call.
#pragma once

#include <type_traits>

#include "pictor/face_toolkit/egc/jets.h"
#include "pictor/face_toolkit/evc/cue_collection.h"

namespace pictor {

template <class Jet, class Data>
class egc_TmplHomCueArr : public evc_CueCollection {
 public:
  using Entry = std::remove_reference_t<decltype(*std::declval<Data>().data())>;

  egc_TmplHomCueArr() = default;
  egc_TmplHomCueArr(const egc_TmplHomCueArr& other) : evc_CueCollection(other) { copyFrom(other); }
  egc_TmplHomCueArr& operator=(const egc_TmplHomCueArr& other) {
    if (this != &other) copyFrom(other);
    return *this;
  }

  // `count` jets of the bank; the contents are lost when the block grows.
  void init(int32_t count, const egc_GaborParam& gaborParam);

  // Copies the jet, which must have the bank's length, into jet `index`.
  void setCue(int32_t index, const Jet& jet);

  // Makes the block a view of `count` jets that someone else owns and keeps alive.
  void setView(int32_t count, Entry* entries);

  int32_t size() const override { return countE; }
  int32_t jetLength() const { return lengthE; }

  // The working jet, pointed at jet `index`; ert_RangeError outside the array.
  const evc_Cue& cue(int32_t index) const override { return jet(index); }
  const Jet& jet(int32_t index) const;

  const egc_GaborParam& gaborParam() const { return workingE.gaborParam(); }
  Entry* data() { return blockE; }
  const Entry* data() const { return blockE; }

  ebs_ObjectPtr paramPtr(int32_t precision) const override;

 protected:
  void copyFrom(const egc_TmplHomCueArr& other);
  void writeArr(esm_OutStream& out) const;
  void readArr(esm_InStream& in);

  Data storageE;
  Entry* blockE = nullptr;  // storageE, or a view
  mutable Jet workingE;     // holds the bank
  int32_t countE = 0;
  int32_t lengthE = 0;
};

class egc_APhHomCueArr : public egc_TmplHomCueArr<egc_APhCue, ebs_AbsPhaseArr> {
  EBS_VALUE_CLASS(egc_APhHomCueArr, evc_CueCollection);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);
  EBS_ASSIGNS_THROUGH(evc_CueCollection);

  egc_APhHomCueArr() = default;

  // Releases the jets; the bank stays.
  void clear() override;
};

class egc_AbsHomCueArr : public egc_TmplHomCueArr<egc_AbsCue, ebs_FloatArr> {
  EBS_VALUE_CLASS(egc_AbsHomCueArr, evc_CueCollection);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);
  EBS_ASSIGNS_THROUGH(evc_CueCollection);

  egc_AbsHomCueArr() = default;

  // Keeps the bank and the magnitudes.
  egc_AbsHomCueArr& operator=(const egc_APhHomCueArr& jets);
  using egc_TmplHomCueArr::operator=;
};

}  // namespace pictor
