// A colour cascade of wave energies. Each atom takes the mean-free cell sums of a square grid of
// cols x cols cells on one channel, multiplies them by a sine and a cosine wave of a phase step
// per cell column and per cell row (optionally under a Gaussian window), and divides the squared
// magnitude by the grid's variance; quantisation and tables are those of the quad atoms. A stage
// whose activity rises above its acceptance threshold accepts the window at once.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/vcf/cascade.h"

namespace pictor {

// sin(2 pi k / 256), and the Gaussian window exp(-9 ((k - 128) / 128)^2) for k = 0 to 256.
struct vcf_WaveTables {
  static constexpr int32_t kTurn = 256;  // phases in 1/256 turn
  static constexpr int32_t kGaussLast = 256;
  float sine[kTurn];
  float gauss[kGaussLast + 1];
};
const vcf_WaveTables& vcf_waveTables();

struct vcf_WaveData {
  static constexpr int32_t kStoredBytes = 52;

  // The wave energy over the grid variance; 0 for a grid whose variance is not above the minimal.
  float response(const vcf_Patch& patch, int32_t cols, float minVariance) const;
  // The same on any window that reads like vcf_ChannelBoxes.
  template <class Boxes>
  float energy(const Boxes& boxes, int32_t cols, float minVariance) const;
  float activation(float response) const;

  // Throws unless the grid lies in the window, is small enough for its square sum, reads one of
  // the four integral channels and keeps its Gaussian weights within the table.
  void checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t cols) const;
  int32_t spanX(int32_t cols) const { return cols * w; }
  int32_t spanY(int32_t cols) const { return cols * h; }
  void rotateRight(int32_t patchHeight, int32_t cols);
  void rotateLeft(int32_t patchWidth, int32_t cols);
  void mirrorX(int32_t patchWidth, int32_t cols);
  void mirrorY(int32_t patchHeight, int32_t cols);

  void write(esm_OutStream& out) const { write(out, true); }
  void read(esm_InStream& in) { read(in, true); }
  // The stream form with or without the colour channel; the compact local features store none.
  void write(esm_OutStream& out, bool withColor) const;
  void read(esm_InStream& in, bool withColor);

  uint8_t x = 0, y = 0;   // the grid's top left in the window
  uint8_t w = 0, h = 0;   // one cell
  int8_t kx = 0, ky = 0;  // phase step per cell column and row, in 1/256 turn
  uint8_t gaussStart = 0;
  uint8_t gaussStep = 0;  // 0: no window
  float argWeight = 0;
  float argOffset = 0;
  uint8_t actShift = 0;
  uint8_t thrArr[15] = {};
  int8_t actArr[16] = {};
  uint32_t color = 0;
};

template <class Boxes>
float vcf_WaveData::energy(const Boxes& boxes, int32_t n, float minVariance) const {
  constexpr int32_t kTurn = vcf_WaveTables::kTurn;
  const auto sum = static_cast<float>(boxes.boxSum(x, y, n * w, n * h));
  const auto squares = static_cast<float>(boxes.boxSquaredSum(x, y, n * w, n * h));
  const auto area = static_cast<float>(n * n * w * h);
  const float d = area * squares - sum * sum;
  if (d <= area * area * minVariance) return 0;
  const float mean = sum * static_cast<float>(1.0 / (n * n));  // per cell

  // Phases centred on the grid: symmetric about 0 for an even side.
  int32_t phaseX = -kx * (n / 2), phaseY = -ky * (n / 2);
  if (n % 2 == 0) {
    phaseX += kx >> 1;
    phaseY += ky >> 1;
  }
  const vcf_WaveTables& waves = vcf_waveTables();
  float re = 0, im = 0;
  for (int32_t i = 0; i < n; ++i) {
    float rowRe = 0, rowIm = 0;
    for (int32_t j = 0; j < n; ++j) {
      // A cell sum is exact modulo 2^32 however it is read: its four corners give what a
      // running difference of column sums along the row would.
      const uint32_t cell = boxes.boxSum(x + j * w, y + i * h, w, h);
      float v = static_cast<float>(cell) - mean;
      if (gaussStep > 0) v *= waves.gauss[gaussStart + j * gaussStep];
      const int32_t phase = (phaseX + phaseY + j * kx + i * ky) & (kTurn - 1);
      rowRe += v * waves.sine[phase];
      rowIm += v * waves.sine[(phase + kTurn / 4) & (kTurn - 1)];
    }
    const float rowWeight = gaussStep > 0 ? waves.gauss[gaussStart + i * gaussStep] : 1.0f;
    re += rowWeight * rowRe;
    im += rowWeight * rowIm;
  }
  return (re * re + im * im) / d;
}

// What every wave cascade makes of its tables once read: stored without acceptance thresholds, it
// never accepts early; with atoms, its grids have 1 to 64 cells a side, or this throws.
void vcf_completeWaveTables(ebs_FloatArr& accThrArr, int32_t stages);
void vcf_checkWaveCols(int32_t cols, bool hasAtoms, const char* signature);

class vcf_WaveFeature : public vcf_Cascade<vcf_WaveData> {
  EBS_CLASS(vcf_WaveFeature, vcf_Feature);

 public:
  vcf_WaveFeature() = default;

  void checkIntegrity() const override { checkAtoms(colsE); }

  float activity(const vcf_Patch& patch) const override;
  using vcf_Feature::evaluate;
  int32_t evaluate(const vcf_Patch& patch, vcf_Opinion& opinion) const override;

  void roll(float angle) override;
  void mirror(float angle) override;

  int32_t colsE = 0;        // cells per grid side, for every atom
  ebs_FloatArr accThrArrE;  // acceptance threshold per stage

 private:
  // The running activity with the activations of atoms [begin, end) added one by one.
  float stageSum(const vcf_Patch& patch, float running, int32_t begin, int32_t end) const;
};

}  // namespace pictor
