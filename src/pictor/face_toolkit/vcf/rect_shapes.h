// The 19 box patterns of the rect cascades: their cells, their corner coefficients on the
// integral image, and the pattern that each becomes under a quarter turn or a mirror; with what the
// colour and the grey rect atoms do alike with a pattern: place it, move it and scale its response.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "base/numeric.h"

namespace pictor {

// `negated` means that the result is the negative of that pattern.
struct vcf_RectBecomes {
  int8_t shape;
  bool negated;
};

struct vcf_RectShape {
  int8_t cols, rows;
  int8_t weights[9];  // row by row, top first
  vcf_RectBecomes rotateRight, rotateLeft, mirrorX, mirrorY;
};

constexpr int32_t vcf_kRectShapes = 19;

const vcf_RectShape& vcf_rectShape(int32_t shape);
// The (cols + 1) x (rows + 1) corner coefficients of the pattern.
const int8_t* vcf_rectCorners(int32_t shape);

// The Q14 factor that scales a response by the window's inverse deviation:
// lrintf(16384 / sqrt(variance)), saturated, so that a flat window gets the largest factor.
int32_t vcf_rectVarianceScale(float variance);
// The same factor from the caller's 1 / sigma.
int32_t vcf_rectSigmaScale(float invSigma);

// Whether an atom's pattern, its top left cell at (x, y) of w x h pixels, lies in the window.
template <class Atom>
bool vcf_rectInside(const Atom& atom, const vcf_RectShape& pattern, int32_t patchWidth,
                    int32_t patchHeight) {
  return atom.x + pattern.cols * atom.w <= patchWidth &&
         atom.y + pattern.rows * atom.h <= patchHeight;
}

// The value of the atom's bin for a normalised response, the 16 bins being 2^24 wide from its
// offset; a shift of 32 or more gives 0.
template <class Atom>
int32_t vcf_rectActivation(const Atom& atom, int32_t normalised) {
  const int32_t bin = std::clamp(base::WrappingAdd(normalised, atom.argOffset) >> 24, 0, 15);
  return base::WrappingShiftLeft(atom.actArr[bin], atom.actShift);
}

// The same activation for the response of opposite sign: bin k becomes bin 15 - k.
template <class Atom>
void vcf_negateRect(Atom& atom) {
  atom.argOffset = Atom::kOffsetSpan - atom.argOffset;
  std::reverse(std::begin(atom.actArr), std::end(atom.actArr));
}

// Each moves an atom's pattern as the operation moves the window, and tells which pattern it
// becomes there; the caller sets its type from that.
template <class Atom>
vcf_RectBecomes vcf_rotateRectRight(Atom& atom, const vcf_RectShape& pattern, int32_t patchHeight) {
  const auto oldX = atom.x;
  atom.x = static_cast<uint8_t>(patchHeight - atom.y - pattern.rows * atom.h);
  atom.y = oldX;
  std::swap(atom.w, atom.h);
  return pattern.rotateRight;
}

template <class Atom>
vcf_RectBecomes vcf_rotateRectLeft(Atom& atom, const vcf_RectShape& pattern, int32_t patchWidth) {
  const auto oldY = atom.y;
  atom.y = static_cast<uint8_t>(patchWidth - atom.x - pattern.cols * atom.w);
  atom.x = oldY;
  std::swap(atom.w, atom.h);
  return pattern.rotateLeft;
}

template <class Atom>
vcf_RectBecomes vcf_mirrorRectX(Atom& atom, const vcf_RectShape& pattern, int32_t patchWidth) {
  atom.x = static_cast<uint8_t>(patchWidth - atom.x - pattern.cols * atom.w);
  return pattern.mirrorX;
}

template <class Atom>
vcf_RectBecomes vcf_mirrorRectY(Atom& atom, const vcf_RectShape& pattern, int32_t patchHeight) {
  atom.y = static_cast<uint8_t>(patchHeight - atom.y - pattern.rows * atom.h);
  return pattern.mirrorY;
}

}  // namespace pictor
