// The grey cascades whose atoms normalise themselves: 4 x 4 sign grids (quad atoms), and wave
// energies over an N x N grid of cells (wave atoms), whose cascades may also accept early. Their
// measurements, quantisation and geometry are those of the colour detector's atoms on one grey
// channel; only the stored forms, the checks' texts and the quad atom's rounding of its signed sum
// to float before the division are their own.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/vcf/cascade.h"
#include "pictor/face_toolkit/vcf/quad_feature.h"
#include "pictor/face_toolkit/vcf/wave_feature.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {

struct vlf_CompactQuadData : vcf_QuadData {
  static constexpr int32_t kStoredBytes = 46;

  // Cell signs, bit (row * 4 + column) set for +1; a row or column outside 0 to 3 throws.
  static bool getSig(const uint16_t* sig, int32_t row, int32_t col);
  static void setSig(uint16_t* sig, int32_t row, int32_t col, bool positive);

  float response(const vlf_Patch& patch, float minVariance) const {
    return contrast<vlf_Patch, float>(patch, minVariance);
  }
  void checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t = 0) const;

  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);
};

struct vlf_CompactWaveData : vcf_WaveData {
  static constexpr int32_t kStoredBytes = 48;

  float response(const vlf_Patch& patch, int32_t cols, float minVariance) const {
    return energy(patch, cols, minVariance);
  }
  // Also refuses Gaussian weights beyond the window table.
  void checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t cols) const;

  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);
};

class vlf_CompactQuadFeature : public vcf_Cascade<vlf_CompactQuadData, vlf_Feature> {
  EBS_CLASS(vlf_CompactQuadFeature, vlf_Feature);

 public:
  vlf_CompactQuadFeature() = default;

  void checkIntegrity() const override;

  // Negative active stages run no stage.
  float activity(const vlf_Patch& patch) const override;
  using vlf_Feature::process;
  int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const override;

  void roll(float angle) override;
  void mirror(float angle) override;

 private:
  // A stage's output: its atoms' votes summed on their own, then added to the running activity.
  float stageSum(const vlf_Patch& patch, int32_t begin, int32_t end) const;
};

class vlf_CompactWaveFeature : public vcf_Cascade<vlf_CompactWaveData, vlf_Feature> {
  EBS_CLASS(vlf_CompactWaveFeature, vlf_Feature);

 public:
  vlf_CompactWaveFeature() = default;

  void checkIntegrity() const override;

  float activity(const vlf_Patch& patch) const override;
  // A stage whose running activity rises above its acceptance threshold accepts (status 1).
  using vlf_Feature::process;
  int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const override;

  void roll(float angle) override;
  void mirror(float angle) override;

  int32_t colsE = 0;        // cells per grid side, for every atom
  ebs_FloatArr accThrArrE;  // acceptance threshold per stage

 private:
  // A stage's output: its atoms' votes summed on their own, then added to the running activity.
  float stageSum(const vlf_Patch& patch, int32_t begin, int32_t end) const;
};

}  // namespace pictor
