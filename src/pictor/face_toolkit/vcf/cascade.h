// What the quad, rect and wave features share: the window, the stages and their thresholds, the
// specs and the atoms, with the stage loop, the checks of stored data, and the quarter turns and
// mirrors that move every atom. An atom type provides
//
//   void checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t cells) const;
//   int32_t spanX(int32_t cells) const;  // pixels from the atom's corner to its right edge
//   int32_t spanY(int32_t cells) const;  // and to its bottom edge
//   void rotateRight(int32_t patchHeight, int32_t cells);  // clockwise quarter turn
//   void rotateLeft(int32_t patchWidth, int32_t cells);
//   void mirrorX(int32_t patchWidth, int32_t cells);       // about the vertical axis
//   void mirrorY(int32_t patchHeight, int32_t cells);
//   void write(esm_OutStream&) const;  void read(esm_InStream&);
//   static constexpr int32_t kStoredBytes;  // in binary streams
//
// where `cells` is the grid side of the features whose atoms do not know it (wave features). The
// features derive from vcf_Cascade<Atom>, which answers the feature interface's questions about
// the window, the stages and the specs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"
#include "pictor/face_toolkit/vcf/feature.h"
#include "pictor/face_toolkit/vcf/scan_image.h"
#include "pictor/face_toolkit/vcf/specs.h"

namespace pictor {

// The most pixels of a box whose sum of squared 8-bit values always fits the 32-bit integrals,
// (2^32 - 1) / 255^2. Over a larger box of bright pixels the square sum wraps, and the variance
// taken from it is no variance: a 600 x 600 window of random pixels, of variance 5464, gives -6466.
constexpr int64_t vcf_kMaxBoxPixels = 66051;

inline bool vcf_boxFits(int64_t width, int64_t height) {
  return width * height <= vcf_kMaxBoxPixels;
}

// The largest corner that an atom's byte holds.
constexpr int32_t vcf_kMaxAtomCorner = 255;

// Base is the feature interface that the cascade answers: vcf_Feature, or another library's
// feature with the same operations and its own Specs and Opinion types.
template <class Atom, class Base = vcf_Feature>
class vcf_Cascade : public Base {
 public:
  using Specs = typename Base::Specs;
  using Opinion = typename Base::Opinion;

  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }
  int32_t atoms() const override { return atomCount(); }
  int32_t stages() const override { return stageCount(); }
  int32_t activeStages() const override { return activeStagesE; }
  const Specs& specs() const override { return specsE; }
  void specs(const Specs& specs) override { specsE = specs; }
  void activeStages(int32_t stages) override { activeStagesE = std::min(stages, stageCount()); }
  void resetActiveStages() override { activeStagesE = stageCount(); }

  int32_t stageCount() const { return stageSizeArrE.size(); }
  int32_t atomCount() const { return static_cast<int32_t>(atomsE.size()); }

  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  float minVarianceE = 0;
  ebs_ShortArr stageSizeArrE;  // atoms of each stage
  ebs_FloatArr rejThrArrE;     // rejection threshold of each stage
  ebs_FloatArr fprArrE;        // false-positive rates of training; stored only
  Specs specsE;
  int32_t activeStagesE = 0;
  std::vector<Atom> atomsE;  // stage after stage

 protected:
  // Runs the active stages on top of the opinion. stageSum(begin, end) is the activation of atoms
  // [begin, end), added to the running activity; a stageSum(running, begin, end) instead adds
  // each atom's activation to the running activity in turn and gives the result. With acceptance
  // thresholds, a stage whose activity rises above its threshold accepts the window at once, and is
  // not counted as passed.
  template <class StageSum>
  int32_t runStages(Opinion& opinion, const ebs_FloatArr* acceptance, StageSum stageSum) const {
    float activity = opinion.activityE;
    float confidence = opinion.confidenceE;
    // The count of active stages is added as it is: a negative one, left by clipping more stages
    // than the cascade has, runs none and takes that many from the opinion's count, modulo 2^32.
    const int32_t active = std::max(activeStagesE, 0);
    opinion.stagesE += static_cast<uint32_t>(activeStagesE);
    const auto finish = [&](int32_t passed, int32_t status) {
      opinion.activityE = activity;
      opinion.confidenceE = confidence;
      opinion.stageE += passed;
      opinion.statusE = status;
      return status;
    };
    int32_t begin = 0;
    for (int32_t i = 0; i < active; ++i) {
      const int32_t end = begin + stageSizeArrE[i];
      activity = addStage(activity, stageSum, begin, end);
      begin = end;
      if (activity < rejThrArrE[i]) return finish(i, vcf_kRejected);
      confidence += activity - rejThrArrE[i];
      if (acceptance && activity > (*acceptance)[i]) return finish(i, vcf_kAccepted);
    }
    return finish(active, vcf_kPassed);
  }

  // The activations of the active stages. A negative count of active stages means none, or all
  // stages where `negativeMeansAll` (rect features).
  template <class StageSum>
  float sumActiveStages(StageSum stageSum, bool negativeMeansAll = false) const {
    const int32_t active =
        activeStagesE >= 0 ? activeStagesE : (negativeMeansAll ? stageCount() : 0);
    float activity = 0;
    int32_t begin = 0;
    for (int32_t i = 0; i < active; ++i) {
      const int32_t end = begin + stageSizeArrE[i];
      activity = addStage(activity, stageSum, begin, end);
      begin = end;
    }
    return activity;
  }

  // The running activity after the atoms [begin, end).
  template <class StageSum>
  static float addStage(float running, StageSum& stageSum, int32_t begin, int32_t end) {
    if constexpr (std::is_invocable_v<StageSum&, float, int32_t, int32_t>) {
      return stageSum(running, begin, end);
    } else {
      return running + stageSum(begin, end);
    }
  }

  // Stored data must fit together before anything runs on it: a window size that is not
  // negative, one threshold per stage, no negative stage size, active stages within the stages,
  // every atom in the window.
  void checkStages(const char* signature, int32_t cells, const ebs_FloatArr* acceptance) const {
    const auto fail = [signature](const char* what) {
      throw ert_Error("%s:\n%s", signature, what);
    };
    if (patchWidthE < 0 || patchHeightE < 0) fail("patch size out of range");
    if (rejThrArrE.size() != stageCount()) fail("rej thr arr does not have one entry per stage");
    if (acceptance && acceptance->size() != stageCount()) {
      fail("acc thr arr does not have one entry per stage");
    }
    if (activeStagesE > stageCount()) fail("active stages exceed the stages");
    checkAtoms(cells);
  }

  void checkAtoms(int32_t cells) const {
    for (const Atom& atom : atomsE) atom.checkIntegrity(patchWidthE, patchHeightE, cells);
  }

  // The atom count is the sum of the stage sizes, each of which must not be negative.
  void writeAtoms(esm_OutStream& out) const {
    for (const Atom& atom : atomsE) {
      atom.write(out);
      out.label("\n");
    }
  }

  void readAtoms(esm_InStream& in, const char* signature) {
    int64_t count = 0;
    for (int32_t i = 0; i < stageCount(); ++i) {
      if (stageSizeArrE[i] < 0) throw ert_Error("%s:\nnegative stage size", signature);
      count += stageSizeArrE[i];
    }
    in.checkCount(count, Atom::kStoredBytes);
    atomsE.assign(static_cast<size_t>(count), Atom());
    for (Atom& atom : atomsE) atom.read(in);
  }

  // A move stores the atom's new corner in its byte. In a window wider or higher than 256 pixels
  // the corner of an atom near the far edge may lie beyond 255, which the byte would wrap into
  // another place of the window: such a move is refused before any atom moves. `corner` gives
  // the corner that the move makes of an atom.
  template <class Corner>
  void checkMove(const char* signature, Corner corner) const {
    for (const Atom& atom : atomsE) {
      if (corner(atom) > vcf_kMaxAtomCorner) {
        throw ert_Error("%s:\nan atom would move to a corner beyond %i", signature,
                        vcf_kMaxAtomCorner);
      }
    }
  }

  // The new corners of a quarter turn to the right (x from y) and to the left (y from x).
  int32_t cornerTurnedRight(const Atom& atom, int32_t cells) const {
    return patchHeightE - atom.y - atom.spanY(cells);
  }
  int32_t cornerTurnedLeft(const Atom& atom, int32_t cells) const {
    return patchWidthE - atom.x - atom.spanX(cells);
  }

  void rollAtoms(float angle, int32_t cells, const char* signature) {
    if (angle == 0) return;
    const auto right = [&](const Atom& atom) { return cornerTurnedRight(atom, cells); };
    const auto left = [&](const Atom& atom) { return cornerTurnedLeft(atom, cells); };
    if (angle == 90 || angle == -270) {
      checkMove(signature, right);
      for (Atom& atom : atomsE) atom.rotateRight(patchHeightE, cells);
      std::swap(patchWidthE, patchHeightE);
      specsE.addRoll(90);
    } else if (angle == -90 || angle == 270) {
      checkMove(signature, left);
      for (Atom& atom : atomsE) atom.rotateLeft(patchWidthE, cells);
      std::swap(patchWidthE, patchHeightE);
      specsE.addRoll(-90);
    } else if (angle == 180 || angle == -180) {
      // Two turns to the right: the first makes x of the old y, the second y of the old x.
      checkMove(signature, [&](const Atom& atom) { return std::max(right(atom), left(atom)); });
      rollAtoms(90, cells, signature);
      rollAtoms(90, cells, signature);
    } else {
      throw ert_Error("%s:\nangleA must be multiple of 90 within range -270, ..., 270", signature);
    }
  }

  void mirrorAtoms(float angle, int32_t cells, const char* signature) {
    if (angle == 0) {
      // x' = patch width - x - span, the corner that a left turn gives y.
      checkMove(signature, [&](const Atom& atom) { return cornerTurnedLeft(atom, cells); });
      for (Atom& atom : atomsE) atom.mirrorX(patchWidthE, cells);
      specsE.mirrorVertically();
    } else if (angle == 90) {
      checkMove(signature, [&](const Atom& atom) { return cornerTurnedRight(atom, cells); });
      for (Atom& atom : atomsE) atom.mirrorY(patchHeightE, cells);
      specsE.mirrorHorizontally();
    } else {
      throw ert_Error("%s:\nonly angle values 0, 90 are allowed", signature);
    }
  }
};

// One channel of a colour window, read as the atoms read a grey window: `corner(x, y)` is the
// integral entry at (x, y) of the window, `boxSum` and `boxSquaredSum` the sums over w x h pixels.
struct vcf_ChannelBoxes {
  uint32_t corner(int32_t x, int32_t y) const { return patch.lin(channel, x, y); }
  uint32_t boxSum(int32_t x, int32_t y, int32_t w, int32_t h) const {
    return patch.linSum(channel, x, y, w, h);
  }
  uint32_t boxSquaredSum(int32_t x, int32_t y, int32_t w, int32_t h) const {
    return patch.sqrSum(channel, x, y, w, h);
  }
  const vcf_Patch& patch;
  int32_t channel;
};

// A signed grid of cols x rows cells of w x h pixels at (x, y) of the window, from the
// (cols + 1) x (rows + 1) corner coefficients of its cell weights, modulo 2^32:
// coefficient(i, j) = s(i, j) - s(i, j - 1) - s(i - 1, j) + s(i - 1, j - 1), s being 0 outside.
template <class Boxes>
int32_t vcf_cornerSum(const Boxes& boxes, int32_t x, int32_t y, int32_t w, int32_t h, int32_t cols,
                      int32_t rows, const int8_t* coefficients) {
  uint32_t sum = 0;
  for (int32_t i = 0; i <= rows; ++i) {
    for (int32_t j = 0; j <= cols; ++j) {
      const int8_t coefficient = coefficients[i * (cols + 1) + j];
      if (coefficient != 0) {
        sum += static_cast<uint32_t>(coefficient) * boxes.corner(x + j * w, y + i * h);
      }
    }
  }
  return static_cast<int32_t>(sum);
}

// The corner coefficients of a grid of cell weights, rows top first.
inline void vcf_cornerCoefficients(const int8_t* weights, int32_t cols, int32_t rows,
                                   int8_t* coefficients) {
  const auto weight = [&](int32_t r, int32_t c) -> int32_t {
    return r >= 0 && r < rows && c >= 0 && c < cols ? weights[r * cols + c] : 0;
  };
  for (int32_t i = 0; i <= rows; ++i) {
    for (int32_t j = 0; j <= cols; ++j) {
      coefficients[i * (cols + 1) + j] = static_cast<int8_t>(
          weight(i, j) - weight(i, j - 1) - weight(i - 1, j) + weight(i - 1, j - 1));
    }
  }
}

// The 16-bin quantisation that quad and wave atoms share: the number of the 15 ascending
// thresholds at or below a, found in four comparisons.
inline int32_t vcf_thresholdBin(const uint8_t* thresholds, int32_t a) {
  int32_t k = 15;
  if (a < thresholds[7]) k = 7;
  if (a < thresholds[k - 4]) k -= 4;
  if (a < thresholds[k - 2]) k -= 2;
  if (a < thresholds[k - 1]) k -= 1;
  return k;
}

// The activation of quad and wave atoms: the response, offset and weighted, rounded into one of 16
// bins, whose table entry is shifted into 2^-16 units. The rounding saturates and the shift wraps:
// a stored weight that drives the product past the int32 range, or a shift of 32 or more, has no
// defined integer result otherwise.
template <class Atom>
float vcf_tableActivation(const Atom& atom, float response) {
  const auto a =
      base::SaturatingCast<int32_t>(std::nearbyint((response + atom.argOffset) * atom.argWeight));
  const int32_t bin = vcf_thresholdBin(atom.thrArr, a);
  return static_cast<float>(base::WrappingShiftLeft(atom.actArr[bin], atom.actShift)) / 65536;
}

// The fixed-size byte tables of the atoms: "( 1,2,3 )" in text, raw bytes in binary.
template <class Byte, int32_t N>
void vcf_writeTable(esm_OutStream& out, const char* label, const Byte (&values)[N]) {
  out.label(label).label("(");
  for (int32_t i = 0; i < N; ++i) {
    if (i > 0) out.label(",");
    out << values[i];
  }
  out.label(")\n");
}

template <class Byte, int32_t N>
void vcf_readTable(esm_InStream& in, const char* label, Byte (&values)[N]) {
  in.label(label).label("(");
  for (int32_t i = 0; i < N; ++i) {
    if (i > 0) in.label(",");
    // Text numbers keep their low byte, as the byte arrays do.
    values[i] = in.isText() ? static_cast<Byte>(in.value<int16_t>()) : in.value<Byte>();
  }
  in.label(")");
}

}  // namespace pictor
