// The base of the implementations that compute states on demand and remember them. A cache has no
// lock: it belongs to one thread at a time, and another thread works on a safe copy.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "vocalis/fst/cache/cache_store.h"
#include "vocalis/fst/fst_impl.h"

namespace nlp_fst {

// A derived class says how to compute the start, a final weight and the arcs of a state. Each is
// computed when first asked for, and again if the cache has dropped it. This one class over an arc
// type is the whole cache layer: the state type and the store are fixed, so no base over them sits
// beneath it.
template <class A>
class CacheImpl : public FstImpl {
 public:
  using Arc = A;
  using Weight = typename A::Weight;

  CacheImpl(std::string type, const CacheOptions& options)
      : FstImpl(std::move(type)), options_(options), store_(options) {}
  // The copy starts with an empty cache.
  CacheImpl(const CacheImpl& other) : FstImpl(other), options_(other.options_), store_(options_) {}

  // A transducer that is in error before its start is known has none.
  StateId Start() {
    if (!HasStart()) {
      has_start_ = true;
      start_ = ComputeStart();
      UpdateNumKnownStates(start_);
    }
    return start_;
  }

  Weight Final(StateId s) {
    if (HasFinal(s)) return store_.FindState(s)->final_weight;
    Weight weight = ComputeFinal(s);
    State* state = store_.MutableState(s);
    state->final_weight = weight;
    state->flags |= kFinalCached | kRecentlyUsed;
    return weight;
  }

  size_t NumArcs(StateId s) { return Expanded(s).arcs.size(); }
  size_t NumInputEpsilons(StateId s) { return Expanded(s).arcs.niepsilons(); }
  size_t NumOutputEpsilons(StateId s) { return Expanded(s).arcs.noepsilons(); }

  // The state stays cached for as long as the iterator lives.
  void InitArcIterator(StateId s, ArcIteratorData<A>* data) {
    State& state = Expanded(s);
    data->arcs = state.arcs.begin();
    data->narcs = state.arcs.size();
    data->ref_count = &state.ref_count;
    ++state.ref_count;
  }

  // Whether there is a state `s`. To find out, known states are expanded in order, from the start:
  // until it is known no state is, and the walk would end before it began.
  bool Reveals(StateId s) {
    Start();
    while (s >= NumKnownStates()) {
      const StateId next = MinUnexpandedState();
      if (next >= NumKnownStates()) break;
      Expanded(next);
    }
    return s < NumKnownStates();
  }

  // One more than the highest id seen as start or next state.
  StateId NumKnownStates() const { return nknown_states_; }

  const CacheOptions& cache_options() const { return options_; }
  const DefaultCacheStore<A>& cache_store() const { return store_; }

 protected:
  virtual StateId ComputeStart() = 0;
  virtual Weight ComputeFinal(StateId s) = 0;
  // Calls PushArc for each arc of `s`. It must not ask this transducer about any other state.
  virtual void Expand(StateId s) = 0;

  void PushArc(const A& arc) {
    expanding_->arcs.Append(arc);
    UpdateNumKnownStates(arc.nextstate);
  }

  // Whether the start is known. A transducer in error counts as knowing it: it has none, and from
  // then on it is never computed.
  bool HasStart() {
    if (!has_start_ && this->Properties(kError)) has_start_ = true;
    return has_start_;
  }
  // These two mark a state they find as recently used.
  bool HasFinal(StateId s) { return Cached(s, kFinalCached) != nullptr; }
  bool HasArcs(StateId s) { return Cached(s, kArcsCached) != nullptr; }

  // Whether `s` has ever been expanded, even if it has been dropped since. The bit is kept whatever
  // the options: without collection the store could answer by whether it holds a record of `s`,
  // but a record is made as soon as the final weight alone is cached, and the state walk would then
  // pass over a state whose arcs it never expanded, and miss the states that only they lead to.
  bool ExpandedState(StateId s) const { return ValueAt(expanded_states_, s); }
  void SetExpandedState(StateId s) { GrowTo(expanded_states_, s) = true; }
  // The lowest state that has never been expanded.
  StateId MinUnexpandedState() {
    while (ExpandedState(min_unexpanded_state_)) ++min_unexpanded_state_;
    return min_unexpanded_state_;
  }

 private:
  using State = CacheState<A>;

  State* Cached(StateId s, uint8_t part) {
    State* state = store_.FindState(s);
    if (state == nullptr || !(state->flags & part)) return nullptr;
    state->flags |= kRecentlyUsed;
    return state;
  }

  State& Expanded(StateId s) {
    if (State* state = Cached(s, kArcsCached)) return *state;
    State* state = expanding_ = store_.MutableState(s);
    Expand(s);
    SetArcs(s, state);
    return *state;
  }

  // The arcs of `s`, whose epsilons the arc list has counted, are complete.
  void SetArcs(StateId s, State* state) {
    store_.Account(state);
    state->flags |= kArcsCached | kRecentlyUsed;
    SetExpandedState(s);
  }

  void UpdateNumKnownStates(StateId s) { nknown_states_ = std::max(nknown_states_, s + 1); }

  const CacheOptions options_;
  DefaultCacheStore<A> store_;
  State* expanding_ = nullptr;
  bool has_start_ = false;
  StateId start_ = kNoStateId;
  StateId nknown_states_ = 0;
  std::vector<bool> expanded_states_;
  StateId min_unexpanded_state_ = 0;  // No state below it is unexpanded.
};

extern template class CacheImpl<StdArc>;
extern template class CacheImpl<LogArc>;

}  // namespace nlp_fst
