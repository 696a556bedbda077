// The tone curves of the local-Laplacian filter, and where a pixel value lies among them.
#pragma once

#include <array>
#include <cstdint>

#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {

// The curves `lower` and `lower + 1` bracket a value; the weights are those of the second.
struct LevelPosition {
  int lower;
  uint16_t weight16;
  uint8_t weight8;
};

// Curve k of `count` is centred on the intensity k / (count - 1). It raises differences from the
// centre that are below `sigma` to the power `alpha`, and goes on from there with the slope `beta`.
class RemappingCurves {
 public:
  RemappingCurves(int count, float sigma, float alpha, float beta);

  // There are always two curves at least, though a count below 2 gives them no meaning.
  Interval indices() const { return Interval::FromZero(std::max(count_, 2)); }

  const LevelPosition& level_position(uint8_t value) const { return positions_[value]; }

  // Makes lookup(value, k), the byte into which curve k turns `value`.
  int Tabulate(Stage<uint8_t>& lookup) const;

 private:
  uint8_t Remap(int value, int k) const;

  int count_;
  float intervals_;  // Between the centres: count - 1.
  float sigma_;
  float alpha_;
  float beta_;
  std::array<LevelPosition, 256> positions_;
};

}  // namespace pictor::pipelines
