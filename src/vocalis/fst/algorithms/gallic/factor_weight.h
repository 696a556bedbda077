// Weight factoring rewrites a Gallic transducer so that no weight holds more than one label: the
// rest of a longer string is carried into a new state and emitted from there.
#pragma once

#include <memory>
#include <utility>

#include "vocalis/fst/algorithms/state_table.h"
#include "vocalis/fst/cache/delayed_fst.h"
#include "vocalis/fst/properties/transfer_rules.h"

namespace nlp_fst {

// Bits of FactorWeightOptions::mode.
inline constexpr uint32_t kFactorFinalWeights = 1;
inline constexpr uint32_t kFactorArcWeights = 2;

struct FactorWeightOptions : CacheOptions {
  float delta = kDelta;  // Carried weights are rounded to its multiples.
  uint32_t mode = kFactorFinalWeights | kFactorArcWeights;
  // The labels of the arcs that emit a final weight, and whether several of them count up.
  Label final_ilabel = kEpsilon;
  Label final_olabel = kEpsilon;
  bool increment_final_ilabel = false;
  bool increment_final_olabel = false;
};

namespace internal {

// The weight type needs Factors.
template <class A>
class FactorWeightFstImpl final : public DelayedFstImpl<A> {
 public:
  using Weight = typename A::Weight;

  FactorWeightFstImpl(std::unique_ptr<const Fst<A>> input, const FactorWeightOptions& options)
      : DelayedFstImpl<A>("factor_weight", options), input_(std::move(input)), options_(options) {
    this->SetProperties(FactorWeightProperties(input_->Properties(kCopyProperties, false)));
    this->CopySymbolsFrom(*input_);
  }

  std::shared_ptr<DelayedFstImpl<A>> SafeCopy() const override {
    return std::make_shared<FactorWeightFstImpl>(input_->Copy(true), options_);
  }

 private:
  struct Element {
    uint32_t Hash() const { return carried.Hash() + 7853u * state; }
    bool operator==(const Element& other) const {
      return state == other.state && carried == other.carried;
    }

    StateId state;  // Of the input; kNoStateId on the way out of a final weight.
    Weight carried;
  };

  bool InputHasError() const override { return input_->Properties(kError, false); }

  StateId ComputeStart() override {
    const StateId start = input_->Start();
    return start == kNoStateId ? kNoStateId : FindState(start, Weight::One());
  }

  Weight ComputeFinal(StateId s) override {
    const Weight weight = FinalWeightOf(elements_[s]);
    return FactorsOf(weight, kFactorFinalWeights).empty() ? weight : Weight::Zero();
  }

  void Expand(StateId s) override {
    const Element element = elements_[s];
    if (element.state != kNoStateId) {
      for (const A& arc : Arcs(*input_, element.state)) AddFactoredArcs(element.carried, arc);
    }
    // An input state whose final weight is Zero is factored too: Zero has no factors, so it adds
    // no arc.
    Label ilabel = options_.final_ilabel;
    Label olabel = options_.final_olabel;
    for (const auto& [head, rest] : FactorsOf(FinalWeightOf(element), kFactorFinalWeights)) {
      this->PushArc(A(ilabel, olabel, head, FindState(kNoStateId, rest)));
      ilabel += options_.increment_final_ilabel;
      olabel += options_.increment_final_olabel;
    }
  }

  void AddFactoredArcs(const Weight& carried, const A& arc) {
    const Weight weight = Times(carried, arc.weight);
    const auto add = [&](const Weight& head, const Weight& rest) {
      this->PushArc(A(arc.ilabel, arc.olabel, head, FindState(arc.nextstate, rest)));
    };
    const auto factors = FactorsOf(weight, kFactorArcWeights);
    if (factors.empty()) add(weight, Weight::One());
    for (const auto& [head, rest] : factors) add(head, rest);
  }

  Weight FinalWeightOf(const Element& element) const {
    if (element.state == kNoStateId) return element.carried;
    return Times(element.carried, input_->Final(element.state));
  }

  std::vector<std::pair<Weight, Weight>> FactorsOf(const Weight& weight, uint32_t kind) const {
    if (!(options_.mode & kind)) return {};
    return Factors(weight);
  }

  // One table serves every element, those that carry One while arc weights are left whole too:
  // the ids are handed out in the same order of discovery as with a separate table for those.
  StateId FindState(StateId state, const Weight& carried) {
    return elements_.FindState({state, carried.Quantize(options_.delta)});
  }

  const std::unique_ptr<const Fst<A>> input_;
  const FactorWeightOptions options_;
  CompactHashStateTable<Element> elements_;
};

}  // namespace internal

template <class A>
class FactorWeightFst : public DelayedFst<A> {
 public:
  explicit FactorWeightFst(const Fst<A>& fst, const FactorWeightOptions& options = {})
      : DelayedFst<A>(std::make_shared<internal::FactorWeightFstImpl<A>>(fst.Copy(), options)) {
    LOG_IF(WARNING, options.mode == 0) << "FactorWeightFst: factor mode is set to 0: "
                                       << "factoring neither arc weights nor final weights.";
  }
};

}  // namespace nlp_fst
