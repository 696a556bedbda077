// Arc mapping rewrites every arc of a transducer through a mapper: in place, into another
// transducer, or on demand. A mapper has these members:
//
//   FromArc, ToArc: the arc types.
//   ToArc operator()(const FromArc&): a final weight w comes as the arc (0, 0, w, kNoStateId).
//   MapFinalAction FinalAction() const.
//   uint64_t Properties(uint64_t) const: the result's, from the source's; kError after a failure.
//   kKeepsInputSymbols, kKeepsOutputSymbols: static constexpr bool.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>

#include "vocalis/fst/cache/delayed_fst.h"

namespace nlp_fst {

// What becomes of a final weight that is mapped to an arc. The superfinal state is one extra final
// state that such arcs lead to.
enum MapFinalAction {
  kNoSuperfinal = 0,       // It must have no labels, and stays a final weight.
  kAllowSuperfinal = 1,    // If it has a label it becomes a real arc.
  kRequireSuperfinal = 2,  // It always does.
};

// Rounds every weight to a multiple of `delta`.
template <class A>
struct QuantizeMapper {
  using FromArc = A;
  using ToArc = A;
  static constexpr bool kKeepsInputSymbols = true;
  static constexpr bool kKeepsOutputSymbols = true;

  A operator()(const A& arc) const {
    return A(arc.ilabel, arc.olabel, arc.weight.Quantize(delta), arc.nextstate);
  }
  MapFinalAction FinalAction() const { return kNoSuperfinal; }
  uint64_t Properties(uint64_t props) const { return props & ~kWeightProperties; }

  float delta = kDelta;
};

namespace internal {

template <class Mapper, class Weight>
typename Mapper::ToArc MapFinalWeight(Mapper& mapper, const Weight& weight) {
  return mapper(typename Mapper::FromArc(kEpsilon, kEpsilon, weight, kNoStateId));
}

template <class A>
bool HasLabel(const A& arc) {
  return arc.ilabel != kEpsilon || arc.olabel != kEpsilon;
}

template <class A>
bool LeadsToSuperfinal(const A& mapped_final, MapFinalAction action) {
  if (action == kNoSuperfinal) return false;
  return HasLabel(mapped_final) ||
         (action == kRequireSuperfinal && mapped_final.weight != A::Weight::Zero());
}

// Stores mapped final weights in a transducer that already has all its other states.
template <class A>
class FinalWeightPlacer {
 public:
  FinalWeightPlacer(MutableFst<A>* fst, MapFinalAction action) : fst_(fst), action_(action) {
    if (action == kRequireSuperfinal) Superfinal();
  }

  void Place(StateId s, A mapped_final) {
    if (LeadsToSuperfinal(mapped_final, action_)) {
      mapped_final.nextstate = Superfinal();
      fst_->AddArc(s, mapped_final);
      fst_->SetFinal(s, A::Weight::Zero());
      return;
    }
    if (HasLabel(mapped_final)) {
      FST_ERROR() << "ArcMap: Non-zero arc labels for superfinal arc";
      fst_->SetError();
    }
    fst_->SetFinal(s, mapped_final.weight);
  }

 private:
  StateId Superfinal() {
    if (superfinal_ == kNoStateId) {
      superfinal_ = fst_->AddState();
      fst_->SetFinal(superfinal_);
    }
    return superfinal_;
  }

  MutableFst<A>* fst_;
  MapFinalAction action_;
  StateId superfinal_ = kNoStateId;
};

// The superfinal state takes the next id that nobody has seen when it is first needed, and the
// source's states from that id on move up by one.
template <class Mapper>
class ArcMapFstImpl final : public DelayedFstImpl<typename Mapper::ToArc> {
  using From = typename Mapper::FromArc;
  using To = typename Mapper::ToArc;

 public:
  ArcMapFstImpl(std::unique_ptr<const Fst<From>> source, Mapper mapper, const CacheOptions& options)
      : DelayedFstImpl<To>("map", options), source_(std::move(source)), mapper_(std::move(mapper)) {
    if (Mapper::kKeepsInputSymbols) this->SetInputSymbols(source_->InputSymbols());
    if (Mapper::kKeepsOutputSymbols) this->SetOutputSymbols(source_->OutputSymbols());
    if (source_->Start() == kNoStateId) {
      this->SetProperties(kNullProperties);
      return;
    }
    action_ = mapper_.FinalAction();
    this->SetProperties(mapper_.Properties(source_->Properties(kCopyProperties, false)));
    if (action_ == kRequireSuperfinal) Superfinal();
  }

  std::shared_ptr<DelayedFstImpl<To>> SafeCopy() const override {
    return std::make_shared<ArcMapFstImpl>(source_->Copy(true), mapper_, this->cache_options());
  }

  std::unique_ptr<StateIteratorBase> MakeStateIterator() override {
    return std::make_unique<Iterator>(this);
  }

 private:
  // Counts the source's states, and one more if any of them needs the superfinal state. It only
  // notes that need: the superfinal state takes its id when the first expansion that leads to it
  // happens, so iterating does not change the numbering that expansion gives.
  class Iterator final : public StateIteratorBase {
   public:
    explicit Iterator(ArcMapFstImpl* impl) : impl_(*impl), source_states_(*impl->source_) {
      Reset();
    }

    bool Done() const override { return source_states_.Done() && !superfinal_pending_; }
    StateId Value() const override { return state_; }

    void Next() override {
      ++state_;
      if (source_states_.Done()) {
        superfinal_pending_ = false;
        return;
      }
      source_states_.Next();
      LookForSuperfinal();
    }

    void Reset() override {
      state_ = 0;
      source_states_.Reset();
      superfinal_pending_ = impl_.action_ == kRequireSuperfinal;
      LookForSuperfinal();
    }

   private:
    void LookForSuperfinal() {
      if (impl_.action_ != kAllowSuperfinal || superfinal_pending_) return;
      if (source_states_.Done()) return;
      superfinal_pending_ = HasLabel(impl_.MappedFinal(source_states_.Value()));
    }

    ArcMapFstImpl& impl_;
    StateIterator source_states_;
    StateId state_ = 0;
    bool superfinal_pending_ = false;
  };

  bool InputHasError() const override {
    return source_->Properties(kError, false) || (mapper_.Properties(0) & kError);
  }

  StateId ComputeStart() override {
    return source_->Start() == kNoStateId ? kNoStateId : ResultId(source_->Start());
  }

  typename To::Weight ComputeFinal(StateId s) override {
    if (s == superfinal_) return To::Weight::One();
    const To mapped = MappedFinal(SourceId(s));
    if (LeadsToSuperfinal(mapped, action_)) return To::Weight::Zero();
    if (HasLabel(mapped)) {
      FST_ERROR() << "ArcMapFst: Non-zero arc labels for superfinal arc";
      this->SetError();
    }
    return mapped.weight;
  }

  void Expand(StateId s) override {
    if (s == superfinal_) return;
    const StateId source_state = SourceId(s);
    for (From arc : Arcs(*source_, source_state)) {
      arc.nextstate = ResultId(arc.nextstate);
      this->PushArc(mapper_(arc));
    }
    if (action_ == kNoSuperfinal) return;
    // The final weight is mapped again even when it is cached: a cached weight other than Zero
    // came from a mapping without labels, which adds no arc, and every failed mapping has a label
    // and so left Zero, so the second mapping changes nothing that can be seen.
    if (To mapped = MappedFinal(source_state); LeadsToSuperfinal(mapped, action_)) {
      mapped.nextstate = Superfinal();
      this->PushArc(mapped);
    }
  }

  To MappedFinal(StateId source_state) {
    return MapFinalWeight(mapper_, source_->Final(source_state));
  }

  bool IsShifted(StateId s) const { return superfinal_ != kNoStateId && s >= superfinal_; }
  StateId SourceId(StateId s) const { return IsShifted(s) ? s - 1 : s; }

  StateId ResultId(StateId source_state) {
    const StateId s = IsShifted(source_state) ? source_state + 1 : source_state;
    num_ids_seen_ = std::max(num_ids_seen_, s + 1);
    return s;
  }

  StateId Superfinal() {
    if (superfinal_ == kNoStateId) superfinal_ = num_ids_seen_++;
    return superfinal_;
  }

  std::unique_ptr<const Fst<From>> source_;
  Mapper mapper_;
  MapFinalAction action_ = kNoSuperfinal;
  StateId superfinal_ = kNoStateId;
  StateId num_ids_seen_ = 0;
};

}  // namespace internal

// Maps `fst` in place. Without a start state, at most its symbol tables change.
template <class A, class Mapper>
void ArcMap(MutableFst<A>* fst, Mapper* mapper) {
  if (!Mapper::kKeepsInputSymbols) fst->SetInputSymbols(nullptr);
  if (!Mapper::kKeepsOutputSymbols) fst->SetOutputSymbols(nullptr);
  if (fst->Start() == kNoStateId) return;
  const uint64_t props = fst->Properties(kFstProperties, false);
  const StateId num_states = fst->NumStates();
  internal::FinalWeightPlacer<A> finals(fst, mapper->FinalAction());
  for (StateId s = 0; s < num_states; ++s) {
    EditArcs(fst, s, [mapper](A& arc) { arc = (*mapper)(arc); });
    finals.Place(s, internal::MapFinalWeight(*mapper, fst->Final(s)));
  }
  fst->SetProperties(mapper->Properties(props), kCopyProperties);
}

// Replaces `ofst` by the mapping of `ifst`. The states keep their numbers.
template <class A, class B, class Mapper>
void ArcMap(const Fst<A>& ifst, MutableFst<B>* ofst, Mapper* mapper) {
  StartResult(ifst, ofst);
  if (!Mapper::kKeepsInputSymbols) ofst->SetInputSymbols(nullptr);
  if (!Mapper::kKeepsOutputSymbols) ofst->SetOutputSymbols(nullptr);
  if (ifst.Start() == kNoStateId) {
    if (ifst.Properties(kError, false)) ofst->SetError();
    return;
  }
  // Room for a superfinal state is reserved whatever the final action: reserving only sizes
  // storage.
  const StateId num_states = CountStates(ifst);
  ofst->ReserveStates(num_states + 1);
  for (StateId s = 0; s < num_states; ++s) ofst->AddState();
  ofst->SetStart(ifst.Start());
  internal::FinalWeightPlacer<B> finals(ofst, mapper->FinalAction());
  for (StateId s = 0; s < num_states; ++s) {
    ofst->ReserveArcs(s, ifst.NumArcs(s));
    for (const A& arc : Arcs(ifst, s)) ofst->AddArc(s, (*mapper)(arc));
    finals.Place(s, internal::MapFinalWeight(*mapper, ifst.Final(s)));
  }
  const uint64_t derived = mapper->Properties(ifst.Properties(kCopyProperties, false));
  ofst->SetProperties(derived, derived);
}

// The delayed mapping.
template <class Mapper>
class ArcMapFst : public DelayedFst<typename Mapper::ToArc> {
 public:
  ArcMapFst(const Fst<typename Mapper::FromArc>& fst, Mapper mapper,
            const CacheOptions& options = CacheOptions())
      : DelayedFst<typename Mapper::ToArc>(std::make_shared<internal::ArcMapFstImpl<Mapper>>(
            fst.Copy(), std::move(mapper), options)) {}
};

}  // namespace nlp_fst
