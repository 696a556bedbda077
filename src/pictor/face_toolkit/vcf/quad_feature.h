// A colour cascade of 4 x 4 sign grids. Each atom weighs the 16 equal cells of a grid +1 or -1 on
// one channel, divides the signed sum by the grid's area times its standard deviation, quantises
// that into 16 bins and answers the bin's activation.
#pragma once

#include <cmath>
#include <cstdint>

#include "pictor/face_toolkit/vcf/cascade.h"

namespace pictor {

struct vcf_QuadData {
  static constexpr int32_t kCells = 4;
  static constexpr int32_t kStoredBytes = 47;

  // Cell signs: bit (row * 4 + column), rows and columns from the top left; set means +1. Throw
  // for a row or column outside 0 to 3.
  static void setSig(uint16_t* sig, int32_t row, int32_t col, bool positive);
  static bool getSig(const uint16_t* sig, int32_t row, int32_t col);

  // The grid's signed contrast over its area times sigma; 0 for a grid whose variance is not above
  // the minimal one.
  float response(const vcf_Patch& patch, float minVariance) const;
  // The same on any window that reads like vcf_ChannelBoxes. The signed sum enters the division as
  // a SignedSum: the grey local features round it to float first, the colour detector does not.
  template <class Boxes, class SignedSum = double>
  float contrast(const Boxes& boxes, float minVariance) const;
  float activation(float response) const;

  // Throws unless the grid lies in the window, is small enough for its square sum, and reads one
  // of the four integral channels.
  void checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t = 0) const;
  int32_t spanX(int32_t = 0) const { return kCells * w; }
  int32_t spanY(int32_t = 0) const { return kCells * h; }
  void rotateRight(int32_t patchHeight, int32_t = 0);
  void rotateLeft(int32_t patchWidth, int32_t = 0);
  void mirrorX(int32_t patchWidth, int32_t = 0);
  void mirrorY(int32_t patchHeight, int32_t = 0);

  // The corner coefficients of the signs.
  void updateCoefficients();

  void write(esm_OutStream& out) const { write(out, true); }
  void read(esm_InStream& in) { read(in, true); }
  // The stream form with or without the colour channel; the compact local features store none.
  void write(esm_OutStream& out, bool withColor) const;
  void read(esm_InStream& in, bool withColor);

  uint8_t x = 0, y = 0;  // the grid's top left in the window
  uint8_t w = 0, h = 0;  // one cell; the grid covers 4w x 4h
  uint16_t sig = 0;
  uint8_t color = 0;  // the integral channel: Y, U, V (3 reads zeros)
  int8_t coefficients[25] = {};
  float argWeight = 0;
  float argOffset = 0;
  uint8_t actShift = 0;
  uint8_t thrArr[15] = {};  // ascending
  int8_t actArr[16] = {};

 private:
  // Moves the signs: cell (r, c) goes to where(r, c).
  template <class Where>
  void moveSigns(Where where);
};

template <class Boxes, class SignedSum>
float vcf_QuadData::contrast(const Boxes& boxes, float minVariance) const {
  const int32_t gridWidth = kCells * w, gridHeight = kCells * h;
  const auto sum = static_cast<float>(boxes.boxSum(x, y, gridWidth, gridHeight));
  const auto squares = static_cast<float>(boxes.boxSquaredSum(x, y, gridWidth, gridHeight));
  const auto area = static_cast<float>(gridWidth * gridHeight);
  // D is the area squared times the variance.
  const float d = area * squares - sum * sum;
  if (d <= area * area * minVariance) return 0;
  const int32_t signedSum = vcf_cornerSum(boxes, x, y, w, h, kCells, kCells, coefficients);
  return static_cast<float>(static_cast<SignedSum>(signedSum) / std::sqrt(double{d}));
}

class vcf_QuadFeature : public vcf_Cascade<vcf_QuadData> {
  EBS_CLASS(vcf_QuadFeature, vcf_Feature);

 public:
  vcf_QuadFeature() = default;

  void checkIntegrity() const override { checkAtoms(0); }

  float activity(const vcf_Patch& patch) const override;
  using vcf_Feature::evaluate;
  int32_t evaluate(const vcf_Patch& patch, vcf_Opinion& opinion) const override;

  void roll(float angle) override;
  void mirror(float angle) override;

 private:
  // The running activity with the activations of atoms [begin, end) added one by one.
  float stageSum(const vcf_Patch& patch, float running, int32_t begin, int32_t end) const;
};

}  // namespace pictor
