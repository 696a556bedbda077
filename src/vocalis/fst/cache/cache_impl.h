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
// computed when first asked for, and again if the cache has dropped it.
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
    if (!has_start_) {
      has_start_ = true;
      if (!this->Properties(kError)) start_ = ComputeStart();
      UpdateNumKnownStates(start_);
    }
    return start_;
  }

  Weight Final(StateId s) {
    if (const State* state = Cached(s, kStateFinalKnown)) return state->final_weight;
    Weight weight = ComputeFinal(s);
    State* state = store_.MutableState(s);
    state->final_weight = weight;
    state->flags |= kStateFinalKnown | kStateRecent;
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

  // Whether there is a state `s`. To find out, known states are expanded in order.
  bool Reveals(StateId s) {
    Start();
    while (s >= nknown_states_ && min_unexpanded_state_ < nknown_states_) {
      if (!ValueAt(expanded_states_, min_unexpanded_state_)) Expanded(min_unexpanded_state_);
      ++min_unexpanded_state_;
    }
    return s < nknown_states_;
  }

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

  bool HasArcs(StateId s) { return Cached(s, kStateArcsKnown) != nullptr; }

 private:
  using State = CacheState<A>;

  State* Cached(StateId s, uint8_t part) {
    State* state = store_.FindState(s);
    if (state == nullptr || !(state->flags & part)) return nullptr;
    state->flags |= kStateRecent;
    return state;
  }

  State& Expanded(StateId s) {
    if (State* state = Cached(s, kStateArcsKnown)) return *state;
    State* state = expanding_ = store_.MutableState(s);
    Expand(s);
    store_.Account(state);
    state->flags |= kStateArcsKnown | kStateRecent;
    GrowTo(expanded_states_, s) = true;
    return *state;
  }

  void UpdateNumKnownStates(StateId s) { nknown_states_ = std::max(nknown_states_, s + 1); }

  const CacheOptions options_;
  DefaultCacheStore<A> store_;
  State* expanding_ = nullptr;
  bool has_start_ = false;
  StateId start_ = kNoStateId;
  StateId nknown_states_ = 0;          // One more than the highest id seen as start or next state.
  std::vector<bool> expanded_states_;  // Ever, even if dropped since.
  StateId min_unexpanded_state_ = 0;
};

extern template class CacheImpl<StdArc>;
extern template class CacheImpl<LogArc>;

}  // namespace nlp_fst
