// Gallic weights pair an output string with a cost. With its outputs moved into such weights a
// transducer is an acceptor, and the algorithms for weighted acceptors apply to it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vocalis/fst/algorithms/gallic/composite_weight_writer.h"
#include "vocalis/fst/algorithms/gallic/string_weight.h"
#include "vocalis/fst/algorithms/state_table.h"

namespace nlp_fst {

// What Plus makes of two weights with different strings.
enum GallicType {
  GALLIC_LEFT = 0,        // The common prefix and the lower cost. For minimisation.
  GALLIC_RIGHT = 1,       // The common suffix and the lower cost. The reverse of GALLIC_LEFT.
  GALLIC_RESTRICTED = 2,  // An error.
  GALLIC_MIN = 3,         // The weight with the lower cost; the second on a tie.
  GALLIC_UNION = 4,       // The set of both; see union_weight.h.
};

template <GallicType G>
struct GallicWeight {
  using String = StringWeight<G == GALLIC_LEFT    ? STRING_LEFT
                              : G == GALLIC_RIGHT ? STRING_RIGHT
                                                  : STRING_RESTRICTED>;
  using ReverseWeight = GallicWeight<G == GALLIC_LEFT    ? GALLIC_RIGHT
                                     : G == GALLIC_RIGHT ? GALLIC_LEFT
                                                         : G>;

  static constexpr uint32_t kProperties = String::kProperties;

  // Built once, on first use.
  static const GallicWeight& Zero() {
    static const auto* const zero = new GallicWeight{String::Zero(), TropicalWeight::Zero()};
    return *zero;
  }
  static const GallicWeight& One() {
    static const auto* const one = new GallicWeight{String::One(), TropicalWeight::One()};
    return *one;
  }
  static const GallicWeight& NoWeight() {
    static const auto* const no_weight =
        new GallicWeight{String::NoWeight(), TropicalWeight::NoWeight()};
    return *no_weight;
  }

  static std::string Type() {
    static_assert(G == GALLIC_LEFT || G == GALLIC_RIGHT, "the others are never named");
    return G == GALLIC_LEFT ? "left_gallic" : "right_gallic";
  }

  bool Member() const { return string.Member() && cost.Member(); }
  // The cost's hash XOR the string's rotated left by 5 bits.
  uint32_t Hash() const {
    const uint32_t string_hash = string.Hash();
    return cost.Hash() ^ ((string_hash << 5) | (string_hash >> 27));
  }
  GallicWeight Quantize(float delta = kDelta) const { return {string, cost.Quantize(delta)}; }
  ReverseWeight Reverse() const { return {string.Reverse(), cost}; }

  void Write(std::ostream& stream) const {
    string.Write(stream);
    cost.Write(stream);
  }

  // The first label with the whole cost, and the rest of the string.
  std::pair<GallicWeight, GallicWeight> SplitFirstLabel() const {
    return {{string.Slice(0, 1), cost}, {string.Slice(1), TropicalWeight::One()}};
  }

  friend bool operator==(const GallicWeight& a, const GallicWeight& b) {
    return a.cost == b.cost && a.string == b.string;
  }
  friend bool operator!=(const GallicWeight& a, const GallicWeight& b) { return !(a == b); }

  friend bool ApproxEqual(const GallicWeight& a, const GallicWeight& b, float delta = kDelta) {
    return ApproxEqual(a.cost, b.cost, delta) && a.string == b.string;
  }

  friend GallicWeight Plus(const GallicWeight& a, const GallicWeight& b) {
    if (G != GALLIC_MIN) return {Plus(a.string, b.string), Plus(a.cost, b.cost)};
    // Choosing by cost alone could return the valid operand beside an invalid one, and the
    // failure that made the other would go unnoticed: an invalid operand makes an invalid sum.
    if (!a.Member() || !b.Member()) return NoWeight();
    return NaturalLess(a.cost, b.cost) ? a : b;
  }

  friend GallicWeight Times(const GallicWeight& a, const GallicWeight& b) {
    return {Times(a.string, b.string), Times(a.cost, b.cost)};
  }

  friend GallicWeight Divide(const GallicWeight& a, const GallicWeight& b, DivideType side) {
    return {Divide(a.string, b.string, side), Divide(a.cost, b.cost)};
  }

  // What an arc of a determinised transducer can emit on behalf of both: at most one label.
  friend GallicWeight CommonDivisor(const GallicWeight& a, const GallicWeight& b) {
    return {LabelCommonDivisor(a.string, b.string), Plus(a.cost, b.cost)};
  }

  // Pairs (head, rest) whose products sum to `weight`, each head with at most one label. None if
  // the weight is already that simple.
  friend std::vector<std::pair<GallicWeight, GallicWeight>> Factors(const GallicWeight& weight) {
    if (weight.string.Size() < 2) return {};
    return {weight.SplitFirstLabel()};
  }

  friend std::ostream& operator<<(std::ostream& stream, const GallicWeight& weight) {
    CompositeWeightWriter writer(stream);
    writer.WriteElement(weight.string);
    writer.WriteElement(weight.cost);
    return stream;
  }

  String string;
  TropicalWeight cost;
};

}  // namespace nlp_fst
