// The compactors of grammar rules. LowOrderCompactor narrows each label to 8, 16 or 32 bits, the
// weight to a half float and the next state to 32 bits; LabelDensifyingCompactor first renumbers
// the labels of each side densely from 0, so that narrow fields suffice, and keeps the tables that
// turn them back. A width code names a variant by the bytes of input label, output label, weight
// and next state: 1124, 1224, 2124, 2224 or 4424.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "vocalis/fst/compact/compactors.h"
#include "vocalis/fst/io/binary_io.h"
#include "vocalis/grammar/compact/half_float.h"

namespace speech {

using nlp_fst::Fst;
using nlp_fst::kNoLabel;
using nlp_fst::kNoStateId;
using nlp_fst::Label;
using nlp_fst::StateId;
using nlp_fst::StdArc;

// The stored record of one arc or final weight, laid out at natural alignment; the layout, padding
// included, is that of files. A final weight has the all-ones input label.
template <class CompactILabel, class CompactOLabel>
struct LowOrderElement {
  uint16_t weight;
  CompactILabel ilabel;
  CompactOLabel olabel;
  uint32_t nextstate;
};
static_assert(sizeof(LowOrderElement<uint8_t, uint8_t>) == 8);
static_assert(sizeof(LowOrderElement<uint8_t, uint16_t>) == 12);
static_assert(sizeof(LowOrderElement<uint16_t, uint8_t>) == 12);
static_assert(sizeof(LowOrderElement<uint16_t, uint16_t>) == 12);
static_assert(sizeof(LowOrderElement<uint32_t, uint32_t>) == 16);

template <class CompactILabel, class CompactOLabel>
std::string WidthCode() {
  return std::to_string(sizeof(CompactILabel)) + std::to_string(sizeof(CompactOLabel)) + "24";
}

// The smallest and largest finite weights that a half float holds.
float MinHalfMagnitude();
float MaxHalfMagnitude();

// The arc type, the weight field and the next-state field are always StdArc, a half float and 32
// bits, so only the two label widths are parameters.
//
// Compact, Expand, Type and Compatible are the operations that CompactFst asks of every compactor
// (vocalis/fst/compact/compactors.h): Compact packs an arc, or a final weight given as an arc with
// kNoLabel labels, into an element; Expand is its inverse; Compatible tells whether every arc of a
// transducer fits.
template <class CompactILabel, class CompactOLabel>
class LowOrderCompactor
    : public nlp_fst::StatelessCompactor<LowOrderCompactor<CompactILabel, CompactOLabel>,
                                         /*kRequired=*/0> {
 public:
  using Element = LowOrderElement<CompactILabel, CompactOLabel>;

  static std::string Type() { return "low_order_" + WidthCode<CompactILabel, CompactOLabel>(); }
  static LowOrderCompactor For(const Fst<StdArc>& /*fst*/) { return {}; }

  // A label or next state that does not fit is fatal: the compactor has no way to fail.
  Element Compact(StateId /*s*/, const StdArc& arc) const {
    Element element;
    std::memset(&element, 0, sizeof element);  // The padding goes to files.
    element.weight = FloatToHalf(arc.weight.Value());
    if (arc.ilabel == kNoLabel) {
      CHECK_WITH_TEXT(kNoLabel == arc.olabel, "kNoLabel == arc.olabel");
      CHECK_WITH_TEXT(kNoStateId == arc.nextstate, "kNoStateId == arc.nextstate");
      element.ilabel = std::numeric_limits<CompactILabel>::max();
      element.olabel = std::numeric_limits<CompactOLabel>::max();
      element.nextstate = std::numeric_limits<uint32_t>::max();
      return element;
    }
    CHECK_WITH_TEXT(Fits<CompactILabel>(arc.ilabel),
                    "internal::Unsigned<CompactILabel>::IsInRange(arc.ilabel)");
    CHECK_WITH_TEXT(Fits<CompactOLabel>(arc.olabel),
                    "internal::Unsigned<CompactOLabel>::IsInRange(arc.olabel)");
    CHECK_WITH_TEXT(arc.nextstate >= 0,
                    "internal::Unsigned<CompactStateId>::IsInRange(arc.nextstate)");
    element.ilabel = static_cast<CompactILabel>(arc.ilabel);
    element.olabel = static_cast<CompactOLabel>(arc.olabel);
    element.nextstate = static_cast<uint32_t>(arc.nextstate);
    return element;
  }

  StdArc Expand(StateId /*s*/, const Element& element,
                uint32_t /*flags*/ = nlp_fst::kArcValueFlags) const {
    const float weight = HalfToFloat(element.weight);
    if (element.ilabel == std::numeric_limits<CompactILabel>::max()) {
      return StdArc(kNoLabel, kNoLabel, weight, kNoStateId);
    }
    return StdArc(element.ilabel, element.olabel, weight, static_cast<StateId>(element.nextstate));
  }

  // Whether every arc fits; warns of weights that a half float holds only roughly.
  bool Compatible(const Fst<StdArc>& fst) const {
    for (const StateId s : nlp_fst::States(fst)) {
      for (const StdArc& arc : nlp_fst::Arcs(fst, s)) {
        if (!Fits<CompactILabel>(arc.ilabel)) {
          LOG(ERROR) << "Incompatible input label " << arc.ilabel << " on arc from state " << s
                     << " to state " << arc.nextstate;
          return false;
        }
        if (!Fits<CompactOLabel>(arc.olabel)) {
          LOG(ERROR) << "Incompatible output label " << arc.olabel << " on arc from state " << s
                     << " to state " << arc.nextstate;
          return false;
        }
        const float magnitude = std::abs(arc.weight.Value());
        if (magnitude != 0 && magnitude != std::numeric_limits<float>::infinity() &&
            (magnitude < MinHalfMagnitude() || magnitude > MaxHalfMagnitude())) {
          LOG(WARNING) << "Problematic weight " << arc.weight << " on arc from state " << s
                       << " to state " << arc.nextstate;
        }
        if (arc.nextstate < 0) {
          LOG(ERROR) << "Incompatible target state id "
                     << " on arc from state " << s << " to state " << arc.nextstate;
          return false;
        }
      }
    }
    return true;
  }

 private:
  // Below the all-ones value of the field, which marks final weights. A negative label is refused
  // at every width: in a 32-bit field one below -1 would pass an unsigned test of the all-ones
  // value, and Compatible would answer true for an arc that Compact refuses fatally.
  template <class T>
  static bool Fits(Label label) {
    return label >= 0 && static_cast<uint32_t>(label) < std::numeric_limits<T>::max();
  }
};

}  // namespace speech
