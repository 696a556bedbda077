// Compares two face templates held as compact or reduced jet arrays, as objects or in their
// exported word form. Per node it takes, in integer arithmetic, the displacement-compensated
// similarity of the two jets (the fixed-point counterpart of egc_estimateDisp) or their magnitude
// product; node similarities below the threshold count 0, and the result is the mean over nodes.
#pragma once

#include "pictor/face_toolkit/egc/compact_cue_arrs.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

class egc_DispCueArrThrRelator;

class egc_APhCompactCueArrRelator : public evc_Relator {
  EBS_CLASS(egc_APhCompactCueArrRelator, evc_Relator);

 public:
  egc_APhCompactCueArrRelator() = default;

  // Compact and reduced arrays.
  bool cue1ClassOk(const ebs_ClassId& classId) const override;
  bool cue2ClassOk(const ebs_ClassId& classId) const override;

  // Two arrays of the same nodes and bank; another cue collection on either side gives the best
  // of its elements.
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;

  // The same for exports of compact or reduced arrays, or of lists of them.
  float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
            int32_t size2) const override;

  // The node similarities times 2^22, from int16 magnitudes (2^14 scale) and phases of
  // `levels` x `directions` entries, the wave vectors in units of 1/4096.
  static int32_t fixedDispSim(const int16_t* jet1, const int16_t* jet2, const int16_t* k,
                              int32_t levels, int32_t directions);
  static int32_t fixedAbsSim(const int16_t* jet1, const int16_t* jet2, int32_t entries);

  float thresholdE = 0;
  bool useDispSimE = true;

 private:
  const egc_APhCompactCueArr* compactOf(const evc_Cue& cue, egc_APhCompactCueArr& scratch) const;
  float compare(const egc_APhCompactCueArr& jets1, const egc_APhCompactCueArr& jets2) const;
  float simWithList(const uint32_t* words1, int32_t size1, const uint32_t* list, int32_t size,
                    bool listFirst) const;

  // The bank of the last header, as fixed-point wave vectors.
  mutable egc_GaborParam bankE;
  mutable ebs_ShortArr fixedKE;
  mutable egc_APhCompactCueArr scratch1E;
  mutable egc_APhCompactCueArr scratch2E;
};

}  // namespace pictor
