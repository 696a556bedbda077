// The fixed-layout bit features: each compares small blocks of a window's column words with stored
// reference bits, makes one 32-bit match word per column position (bit y for the block at window
// row y), weighs its set bits and sums over the window; the activity is that integer score times
// the activity factor.
//
// The class name spells the design. Weighting: L00 plain count, L01 count under a mask, L04 and
// L06 four and six weight planes (8, 4, 2, 1 and 32 ... 1 times the count under each), I04 an int16
// table indexed by each 4-row nibble, W16 an int16 weight per flagged row. Layout: Dns one block
// per column position (2x2 exact, 2x4 / 3x3 / 4x4 by a per-row threshold on the number of differing
// cells), Tld tiled (single columns, or 2x4 blocks in tiles of 8 columns), Raa / Rao / Roo / Sum
// reductions of 2x2 blocks, Cpt majority blocks on a coarse grid.
//
// Readers check the stored arrays against the window and the layout.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/vbf/feature.h"

namespace pictor {

// The stored values of all layouts; each class uses those of its stream.
class vbf_LayoutFeature : public vbf_Feature {
 public:
  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }

  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  int32_t layersE = 0;   // L06DnsNx4x4: layers of quads
  int32_t xOffE = 0;     // compact classes: first block column, wrapping at the window width
  int32_t yOffE = 0;     // compact classes: first row
  ebs_IntArr dataE;      // the words of every position, position after position
  ebs_IntArr ptnArrE;    // I04Dns2x2, W16: the reference words
  ebs_IntArr thrArrE;    // W16: four threshold words per position
  ebs_ShortArr ffcArrE;  // W16: one weight per row and position
  ebs_ShortArr tableE;   // I04: 16 entries per nibble used and position
  float wShiftE = 0;     // L04Dns2x2: weight of the number of matches
  float activityFactorE = 0;
  int32_t sumOffsE = 0;  // W16: subtracted from the score
};

#define VBF_LAYOUT_FEATURE(Name)                            \
  class Name : public vbf_LayoutFeature {                   \
    EBS_CLASS(Name, vbf_Feature);                           \
                                                            \
   public:                                                  \
    Name() = default;                                       \
    float activity(const uint32_t* columns) const override; \
  }

VBF_LAYOUT_FEATURE(vbf_L00Tld1x1Ftr);
VBF_LAYOUT_FEATURE(vbf_L01Tld1x1Ftr);
VBF_LAYOUT_FEATURE(vbf_L01Raa2x2Ftr);
VBF_LAYOUT_FEATURE(vbf_L01Rao2x2Ftr);
VBF_LAYOUT_FEATURE(vbf_L01Roo2x2Ftr);
VBF_LAYOUT_FEATURE(vbf_L01Sum2x2Ftr);
VBF_LAYOUT_FEATURE(vbf_L01Cpt4x4Ftr);
VBF_LAYOUT_FEATURE(vbf_L04Cpt4x4Ftr);
VBF_LAYOUT_FEATURE(vbf_L04Cpt6x6Ftr);
VBF_LAYOUT_FEATURE(vbf_I04Dns2x2Ftr);
VBF_LAYOUT_FEATURE(vbf_L04Dns2x2Ftr);
VBF_LAYOUT_FEATURE(vbf_I04Dns2x4Ftr);
VBF_LAYOUT_FEATURE(vbf_L01Dns2x4Ftr);
VBF_LAYOUT_FEATURE(vbf_L04Dns2x4Ftr);
VBF_LAYOUT_FEATURE(vbf_L04Dns3x3Ftr);
VBF_LAYOUT_FEATURE(vbf_L06Dns3x3Ftr);
VBF_LAYOUT_FEATURE(vbf_W16Dns3x3Ftr);
VBF_LAYOUT_FEATURE(vbf_L06Dns4x4Ftr);
VBF_LAYOUT_FEATURE(vbf_L06DnsNx4x4Ftr);
VBF_LAYOUT_FEATURE(vbf_W16Dns4x4Ftr);
VBF_LAYOUT_FEATURE(vbf_I04Tld2x4Ftr);
VBF_LAYOUT_FEATURE(vbf_L01Tld2x4Ftr);
VBF_LAYOUT_FEATURE(vbf_L04Tld2x4Ftr);

#undef VBF_LAYOUT_FEATURE

}  // namespace pictor
