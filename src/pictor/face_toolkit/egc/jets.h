// Gabor jets: the responses of every wavelet of a bank at one image point. egc_APhCue keeps
// magnitude and phase (32768 phase units are pi), egc_AbsCue magnitudes only.
//
// A jet works on a view of its entries. Normally that is its own storage, but a jet array points
// the view of its working jet into its own block, so one jet object shows any jet of the array
// without a copy; such a view lives as long as the array is not resized. Copies always own their
// entries.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/egc/gabor_param.h"
#include "pictor/face_toolkit/evc/cue.h"

namespace pictor {

// What the two jet classes share: the bank, the storage and the view.
template <class Entry>
class egc_TmplJet : public evc_Cue {
 public:
  egc_TmplJet() = default;
  egc_TmplJet(const egc_TmplJet& other) : evc_Cue(other) { copyFrom(other); }
  egc_TmplJet& operator=(const egc_TmplJet& other) {
    if (this != &other) copyFrom(other);
    return *this;
  }

  // Resizes the own storage (contents are lost when it grows) and views it.
  void size(int32_t count) {
    storageE.sizeForOverwrite(count);
    viewE = storageE.data();
    lengthE = count;
  }
  int32_t size() const { return lengthE; }

  // Shows `count` entries that someone else owns.
  void view(Entry* entries, int32_t count) {
    viewE = entries;
    lengthE = count;
  }

  Entry* data() { return viewE; }
  const Entry* data() const { return viewE; }
  Entry& operator[](int32_t i) { return viewE[i]; }
  const Entry& operator[](int32_t i) const { return viewE[i]; }

  const egc_GaborParam& gaborParam() const { return gaborParamE; }
  void gaborParam(const egc_GaborParam& param) { gaborParamE = param; }

  // Every magnitude times 1 / (their Euclidean length); unchanged when that is 0.
  void normalize();

  // A transform that makes jets of this class for this bank (jet_trafos.h).
  ebs_ObjectPtr paramPtr(int32_t precision) const override;

 protected:
  void copyFrom(const egc_TmplJet& other) {
    gaborParamE = other.gaborParamE;
    size(other.lengthE);
    std::copy(other.viewE, other.viewE + other.lengthE, viewE);
  }
  void writeJet(esm_OutStream& out) const;
  void readJet(esm_InStream& in);

  egc_GaborParam gaborParamE;
  ert_TmplArr<Entry> storageE;
  Entry* viewE = nullptr;
  int32_t lengthE = 0;
};

class egc_AbsCue;

class egc_APhCue : public egc_TmplJet<ebs_AbsPhase> {
  EBS_VALUE_CLASS(egc_APhCue, evc_Cue);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);

  egc_APhCue() = default;

  float absSquareSum() const;

  // The sum of the magnitude products over this jet's length; the other must be as long.
  float absProduct(const egc_APhCue& other) const;

  // The magnitude products over [start, start + count) divided by the root of the product of the
  // two squared sums; 0 when that root is 0.
  float absCorrelation(const egc_APhCue& other, int32_t start, int32_t count) const;

  // Magnitude products with a jet of either class; other cues throw.
  float sim(const evc_Cue& other) const override;

  // The displacement that best explains the phase differences to the other jet, and the
  // similarity once it is compensated (egc_estimateDisp).
  float disp(const evc_Cue& other, ets_Float2DVec& displacement) const override;

  // The same over the entries [start, start + count), normalised over that range.
  float dispRange(const egc_APhCue& other, int32_t start, int32_t count,
                  ets_Float2DVec& displacement) const;
};

class egc_AbsCue : public egc_TmplJet<float> {
  EBS_VALUE_CLASS(egc_AbsCue, evc_Cue);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);

  egc_AbsCue() = default;
  explicit egc_AbsCue(const egc_APhCue& magnitudes) { *this = magnitudes; }

  // Keeps the bank and the magnitudes.
  egc_AbsCue& operator=(const egc_APhCue& magnitudes);
  using egc_TmplJet::operator=;

  float sim(const evc_Cue& other) const override;
  // Throws when the lengths differ.
  float sim(const egc_APhCue& other) const;
};

// Throws ert_RangeError unless the entries [start, start + count) lie within `length`: the range
// forms would otherwise read past the end of a jet or of its bank.
void egc_checkEntryRange(int32_t start, int32_t count, int32_t length, const char* signature);

// The residual phase difference (phase1 - phase2) - predicted, in phase units, wrapped to
// [-32768, 32768). `predicted` is in radians.
int16_t egc_phaseDiff(ebs_Phase phase1, ebs_Phase phase2, float predicted);

// Estimates the displacement d between two jets of `count` entries from their phase differences,
// modelled as kx * dx - ky * dy, level by level from the lowest frequency up so that every finer
// level is unwrapped with the coarser estimate. Returns the sum of a1 * a2 * cos(residual), which
// is about 1 for two unit-length jets that differ only by d; 0 and d = (0, 0) for fewer than two.
float egc_estimateDisp(const ebs_AbsPhase* jet1, const ebs_AbsPhase* jet2, const ets_Float2DVec* k,
                       const float* kLengths, int32_t count, ets_Float2DVec& displacement);

// The same over [start, start + count), divided by the root of the product of the squared sums.
float egc_estimateDispRange(const ebs_AbsPhase* jet1, const ebs_AbsPhase* jet2,
                            const ets_Float2DVec* k, const float* kLengths, int32_t start,
                            int32_t count, ets_Float2DVec& displacement);

}  // namespace pictor
