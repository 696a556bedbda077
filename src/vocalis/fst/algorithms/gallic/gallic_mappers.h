// The mappers between ordinary arcs and Gallic arcs, whose output is part of their weight.
#pragma once

#include <string>
#include <type_traits>

#include "vocalis/fst/algorithms/arc_map.h"
#include "vocalis/fst/algorithms/gallic/union_weight.h"
#include "vocalis/fst/properties/transfer_rules.h"

namespace nlp_fst {

template <GallicType G>
using WeightOfGallicType = std::conditional_t<G == GALLIC_UNION, UnionWeight, GallicWeight<G>>;

template <GallicType G>
struct GallicArc : ArcTpl<WeightOfGallicType<G>> {
  using ArcTpl<WeightOfGallicType<G>>::ArcTpl;

  static std::string Type() { return WeightOfGallicType<G>::Type() + "_" + StdArc::Type(); }
};

template <GallicType G>
struct ToGallicMapper {
  using FromArc = StdArc;
  using ToArc = GallicArc<G>;
  static constexpr bool kKeepsInputSymbols = true;
  static constexpr bool kKeepsOutputSymbols = false;

  ToArc operator()(const StdArc& arc) const {
    using Weight = typename ToArc::Weight;
    using Pair = GallicWeight<G == GALLIC_UNION ? GALLIC_RESTRICTED : G>;
    const Weight weight = arc.weight == TropicalWeight::Zero()
                              ? Weight::Zero()
                              : Weight(Pair{{arc.olabel}, arc.weight});
    return ToArc(arc.ilabel, arc.ilabel, weight, arc.nextstate);
  }
  MapFinalAction FinalAction() const { return kNoSuperfinal; }
  uint64_t Properties(uint64_t props) const {
    return ProjectProperties(props, true) & ~kWeightProperties;
  }
};

// What the two ways back share. A final weight with output becomes an arc to a superfinal state.
template <GallicType G>
class FromGallicMapperBase {
 public:
  using FromArc = GallicArc<G>;
  using ToArc = StdArc;
  static constexpr bool kKeepsInputSymbols = true;
  static constexpr bool kKeepsOutputSymbols = false;

  MapFinalAction FinalAction() const { return kAllowSuperfinal; }
  uint64_t Properties(uint64_t props) const {
    props &= kBinaryProperties | PropertyPairs(kCyclic | kInitialCyclic | kCoAccessible) |
             kNonIDeterministic | kIEpsilons | kNotILabelSorted | kNotTopSorted | kNotAccessible |
             kNotString;
    return error_ ? props | kError : props;
  }

 protected:
  // Zero has the infinite string, which no label stands for: any arc of weight Zero, not only a
  // final weight, becomes an arc of weight Zero rather than an unrepresentable one.
  static bool WeighsZero(const FromArc& arc) { return arc.weight == FromArc::Weight::Zero(); }
  static StdArc ZeroArc(const FromArc& arc) {
    return StdArc(arc.ilabel, kEpsilon, TropicalWeight::Zero(), arc.nextstate);
  }

  bool error_ = false;
};

// For weights of at most one label; see FactorWeightFst. Anything else is an error.
template <GallicType G>
class FromGallicMapper : public FromGallicMapperBase<G> {
 public:
  // `superfinal_label` is the input label of the arcs to the superfinal state.
  explicit FromGallicMapper(Label superfinal_label = kEpsilon)
      : superfinal_label_(superfinal_label) {}

  StdArc operator()(const GallicArc<G>& arc) {
    if (this->WeighsZero(arc)) return this->ZeroArc(arc);
    const Output output = Extract(arc.weight);
    if (output.label == kNoLabel || arc.ilabel != arc.olabel) {
      FST_ERROR() << "FromGallicMapper: Unrepresentable weight: " << arc.weight
                  << " for arc with ilabel = " << arc.ilabel << ", olabel = " << arc.olabel
                  << ", nextstate = " << arc.nextstate;
      this->error_ = true;
    }
    const bool to_superfinal =
        arc.nextstate == kNoStateId && arc.ilabel == kEpsilon && output.label != kEpsilon;
    return StdArc(to_superfinal ? superfinal_label_ : arc.ilabel, output.label, output.cost,
                  arc.nextstate);
  }

 private:
  struct Output {
    Label label = kNoLabel;  // If the weight is not one label and a cost.
    TropicalWeight cost = TropicalWeight::NoWeight();
  };

  template <GallicType kPair>
  static Output Extract(const GallicWeight<kPair>& weight) {
    const Label label = weight.string.First();
    if (weight.string.Size() > 1 || label == kStringInfinity || label == kStringBad) return {};
    return {label, weight.cost};
  }

  static Output Extract(const UnionWeight& weight) {
    return weight.elements().size() == 1 ? Extract(weight.elements()[0]) : Output();
  }

  Label superfinal_label_;
};

// Gives each distinct output string a new label, 1, 2, 3, ..., and builds the transducer from the
// new labels to their strings.
class GallicToNewSymbolMapper : public FromGallicMapperBase<GALLIC_LEFT> {
 public:
  // `expansions` loses its states and becomes that transducer. If it has output symbols, it gets
  // input symbols that name each new label by its string.
  explicit GallicToNewSymbolMapper(StdMutableFst* expansions);

  StdArc operator()(const FromArc& arc);

 private:
  using String = StringWeight<STRING_LEFT>;

  Label LabelOf(const String& string);
  void AddExpansion(Label label, const String& string);

  StdMutableFst& expansions_;
  CompactHashStateTable<String> strings_;
};

}  // namespace nlp_fst
