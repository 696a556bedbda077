// A colour cascade of box patterns. Each atom is one of 19 fixed patterns of weighted cells
// (side by side, stacked, centre-surround, checkerboard and corner patterns) placed in the window,
// measured on one channel in integer arithmetic, scaled by the window's inverse luma deviation
// in Q14, quantised into 16 bins of 2^24 and looked up. The deviation is computed once per window,
// or given by the caller, as the pre-channel screening does.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/vcf/cascade.h"

namespace pictor {

struct vcf_RectData {
  static constexpr int32_t kStoredBytes = 28;
  static constexpr int32_t kShapes = 19;
  static constexpr int32_t kTypes = kShapes * 4;     // shape * 4 + color
  static constexpr int32_t kOffsetSpan = 268435455;  // the width of the 16 bins less one

  int32_t shape() const { return type >> 2; }
  int32_t color() const { return type & 3; }

  // Whether the pattern lies in the window; throws for a type beyond the table.
  bool inside(int32_t patchWidth, int32_t patchHeight) const;
  void checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t = 0) const;
  // Pixels from the corner to the right and bottom edges of the pattern; 0 for a type beyond
  // the table, which the integrity check refuses.
  int32_t spanX(int32_t = 0) const;
  int32_t spanY(int32_t = 0) const;

  // arg weight times the pattern's weighted cell sum, modulo 2^32.
  int32_t response(const vcf_Patch& patch) const;
  // The bin's activation for a normalised response; a shift of 32 or more gives 0.
  int32_t activation(int32_t normalised) const;

  // The pattern after each operation; where the table says so, the atom is negated too.
  void rotateRight(int32_t patchHeight, int32_t = 0);
  void rotateLeft(int32_t patchWidth, int32_t = 0);
  void mirrorX(int32_t patchWidth, int32_t = 0);
  void mirrorY(int32_t patchHeight, int32_t = 0);
  // The same activation for the response of opposite sign: bin k becomes bin 15 - k.
  void negate();

  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  uint8_t x = 0, y = 0;  // top left in the window
  uint8_t w = 0, h = 0;  // one cell
  uint8_t type = 0;
  uint8_t actShift = 0;
  uint16_t argWeight = 0;
  int8_t actArr[16] = {};
  int32_t argOffset = 0;  // in 2^-24 bins
};

class vcf_RectFeature : public vcf_Cascade<vcf_RectData> {
  EBS_CLASS(vcf_RectFeature, vcf_Feature);

 public:
  vcf_RectFeature() = default;

  void checkIntegrity() const override { checkAtoms(0); }

  float activity(const vcf_Patch& patch) const override;
  // Windows whose luma variance is below the minimal one are rejected; only the status is kept.
  int32_t evaluate(const vcf_Patch& patch, vcf_Opinion& opinion) const override;
  int32_t evaluate(const vcf_Patch& patch) const override;
  // With the caller's 1 / sigma: no variance test.
  int32_t evaluate(const vcf_Patch& patch, float invSigma) const override;
  int32_t evaluate(const vcf_Patch& patch, float invSigma, vcf_Opinion& opinion) const override;

  void roll(float angle) override;
  void mirror(float angle) override;

  float invAreaE = 0;  // 1 / (patch width x patch height), as stored

 private:
  // The luma variance of the whole window.
  float windowVariance(const vcf_Patch& patch) const;
  // The stage's summed activations in 2^-16, for the Q14 normalisation q.
  float stageSum(const vcf_Patch& patch, int32_t q, int32_t begin, int32_t end) const;
};

}  // namespace pictor
