// The subset construction over weighted acceptors, on which all determinisation rests.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "vocalis/fst/algorithms/optimize/determinize.h"
#include "vocalis/fst/properties/transfer_rules.h"

namespace nlp_fst::internal {

// What the implementations for acceptors and for transducers share.
template <class A>
class DeterminizeFstImplBase : public DelayedFstImpl<A> {
 protected:
  DeterminizeFstImplBase(std::unique_ptr<const Fst<A>> input,
                         const DeterminizeFstOptions<A>& options)
      : DelayedFstImpl<A>("determinize", options),
        input_(std::move(input)),
        options_(WithoutParts(options)) {
    // A type out of range determinises as the non-functional one, and so it takes that type's
    // rule here too: counted as one with distinct final labels, it would claim an input
    // determinism that the several final outputs of one state break.
    const bool distinct_final_labels = options.type == DETERMINIZE_FUNCTIONAL ||
                                       options.type == DETERMINIZE_BEST_OUTPUT ||
                                       options.increment_final_label;
    this->SetProperties(DeterminizeProperties(input_->Properties(kFstProperties, false),
                                              options.final_label != kEpsilon,
                                              distinct_final_labels));
    this->CopySymbolsFrom(*input_);
  }

  bool InputHasError() const override { return input_->Properties(kError, false); }

  const std::unique_ptr<const Fst<A>> input_;
  // Without the filter and the state table, which the implementations hold.
  const DeterminizeFstOptions<A> options_;

 private:
  static DeterminizeFstOptions<A> WithoutParts(DeterminizeFstOptions<A> options) {
    options.filter = nullptr;
    options.state_table = nullptr;
    return options;
  }
};

// What an arc of the result can emit at once on behalf of two weights.
inline TropicalWeight CommonDivisor(TropicalWeight a, TropicalWeight b) { return Plus(a, b); }

// A state of the result is a set of input states, each with the weight that is still owed on the
// way to it. The weight type needs a CommonDivisor.
template <class A>
class DeterminizeFsaImpl final : public DeterminizeFstImplBase<A> {
 public:
  using Weight = typename A::Weight;
  using StateTable = DefaultDeterminizeStateTable<A>;

  DeterminizeFsaImpl(std::unique_ptr<const Fst<A>> input, const DeterminizeFstOptions<A>& options,
                     const std::vector<Weight>* in_dist = nullptr,
                     std::vector<Weight>* out_dist = nullptr)
      : DeterminizeFstImplBase<A>(std::move(input), options),
        in_dist_(in_dist),
        out_dist_(out_dist),
        filter_(options.filter ? options.filter
                               : std::make_shared<DefaultDeterminizeFilter<A>>(*this->input_)),
        subsets_(TakeTable(options.state_table)) {
    if (out_dist_) out_dist_->clear();
  }

  // What every construction but a copy goes through: a transducer given here is flagged (and
  // determinised as an acceptor of its input labels all the same). A copy takes the flag with the
  // stored properties, and so says nothing again.
  static std::shared_ptr<DeterminizeFsaImpl> Create(std::unique_ptr<const Fst<A>> input,
                                                    const DeterminizeFstOptions<A>& options,
                                                    const std::vector<Weight>* in_dist = nullptr,
                                                    std::vector<Weight>* out_dist = nullptr) {
    auto impl = std::make_shared<DeterminizeFsaImpl>(std::move(input), options, in_dist, out_dist);
    if (!impl->input_->Properties(kAcceptor, true)) {
      FST_ERROR() << "DeterminizeFst: Argument not an acceptor";
      impl->SetError();
    }
    return impl;
  }

  std::shared_ptr<DelayedFstImpl<A>> SafeCopy() const override {
    DeterminizeFstOptions<A> options = this->options_;
    options.state_table = std::make_shared<StateTable>(subsets_->table_size());
    auto copy = std::make_shared<DeterminizeFsaImpl>(this->input_->Copy(true), options);
    copy->SetProperties(this->StoredProperties());
    if (out_dist_) {
      FST_ERROR() << "DeterminizeFsaImpl: Cannot copy with out_dist vector";
      copy->SetError();
    }
    return copy;
  }

 private:
  using Element = typename StateTable::Element;
  using Subset = typename StateTable::Subset;

  // The given table, unless another determiniser has it already: then one of the same size.
  static std::shared_ptr<StateTable> TakeTable(const std::shared_ptr<StateTable>& given) {
    if (given && given->TakeOver()) return given;
    return std::make_shared<StateTable>(given ? given->table_size() : 0);
  }

  // One arc of one element of a subset.
  struct Move {
    Label label;
    Element target;
  };
  using MoveIterator = typename std::vector<Move>::const_iterator;

  StateId ComputeStart() override {
    const StateId start = this->input_->Start();
    return start == kNoStateId ? kNoStateId : FindState({{{start, Weight::One()}}});
  }

  Weight ComputeFinal(StateId s) override {
    Weight sum = Weight::Zero();
    for (const Element& element : (*subsets_)[s].elements) {
      sum = Plus(sum, Times(element.weight, this->input_->Final(element.state_id)));
      if (!sum.Member()) this->SetError();
    }
    return sum;
  }

  void Expand(StateId s) override {
    const std::vector<Move> moves = BuildLabelMap((*subsets_)[s]);
    for (MoveIterator begin = moves.begin(), end; begin != moves.end(); begin = end) {
      const Label label = begin->label;
      end = std::find_if(begin, moves.end(), [label](const Move& m) { return m.label != label; });
      NormalizeArc(begin, end);
    }
  }

  // The moves out of a subset, by label, then by state: each run of one label stands for the arc
  // of that label, its subset already sorted by state, so no subset needs a sort of its own.
  std::vector<Move> BuildLabelMap(const Subset& subset) const {
    std::vector<Move> moves;
    for (const Element& element : subset.elements) {
      for (const A& arc : Arcs(*this->input_, element.state_id)) {
        moves.push_back({arc.ilabel, {arc.nextstate, Times(element.weight, arc.weight)}});
      }
    }
    // Between equal weights Plus takes the later operand, and the first arc is to win.
    std::reverse(moves.begin(), moves.end());
    std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
      return std::pair(a.label, a.target.state_id) < std::pair(b.label, b.target.state_id);
    });
    return moves;
  }

  // Makes one arc of the moves with one label. It takes what their weights have in common, and the
  // rest stays with the states.
  void NormalizeArc(MoveIterator begin, MoveIterator end) {
    Weight common = Weight::Zero();
    Subset next;
    for (MoveIterator move = begin; move != end; ++move) {
      common = CommonDivisor(common, move->target.weight);
      if (!next.elements.empty() && next.elements.back().state_id == move->target.state_id) {
        next.elements.back().weight = Plus(next.elements.back().weight, move->target.weight);
      } else {
        next.elements.push_back(move->target);
      }
    }
    // A label whose every move weighs Zero is no way to go: its residuals would be Zero divided by
    // Zero, no number, and every expansion would find a new state for them. A move of weight Zero
    // beside others stays in the subset with the residual Zero.
    if (common == Weight::Zero()) return;
    for (Element& element : next.elements) {
      element.weight = Divide(element.weight, common, DIVIDE_LEFT).Quantize(this->options_.delta);
      // Such a subset may not even equal itself, and would breed new states without end.
      if (!element.weight.Member()) return this->SetError();
    }
    this->PushArc(A(begin->label, begin->label, common, FindState(std::move(next))));
  }

  StateId FindState(Subset subset) {
    const StateId s = subsets_->FindState(std::move(subset));
    if (in_dist_ && out_dist_ && static_cast<size_t>(s) == out_dist_->size()) {
      Weight distance = Weight::Zero();
      for (const Element& element : (*subsets_)[s].elements) {
        const Weight onwards = ValueAt(*in_dist_, element.state_id, Weight::Zero());
        distance = Plus(distance, Times(element.weight, onwards));
      }
      out_dist_->push_back(distance);
    }
    return s;
  }

  const std::vector<Weight>* in_dist_;
  std::vector<Weight>* out_dist_;
  // Lets every arc through, so nothing asks it anything.
  const std::shared_ptr<DefaultDeterminizeFilter<A>> filter_;
  const std::shared_ptr<StateTable> subsets_;
};

}  // namespace nlp_fst::internal
