// Shortest distance: for each state, the Plus of the weights of all paths to it from a source.
//
// The result is a vector by state, in which a state that is not reached has Zero or no entry. After
// a failure it is the single entry NoWeight; see IsFailedDistance.
#pragma once

#include <vector>

#include "vocalis/fst/algorithms/reverse.h"
#include "vocalis/fst/algorithms/search/auto_queue.h"
#include "vocalis/fst/vector_fst.h"

namespace nlp_fst {

struct ShortestDistanceOptions {
  explicit ShortestDistanceOptions(QueueBase* state_queue) : state_queue(state_queue) {}

  QueueBase* state_queue;
  StateId source = kNoStateId;  // The start state, unless given.
  float delta = kDelta;         // A smaller change of a distance counts as none.
  bool first_path = false;      // Stop at the first final state that leaves the queue.
};

template <class W>
bool IsFailedDistance(const std::vector<W>& distance) {
  return distance.size() == 1 && !distance[0].Member();
}

// Computes distances from one source after another in the same vector. A run resets only the
// entries that it reaches, so that many small runs on a large transducer are cheap.
template <class A, class Filter>
class ShortestDistanceState {
 public:
  using Weight = typename A::Weight;

  ShortestDistanceState(const Fst<A>& fst, std::vector<Weight>* distance,
                        const ShortestDistanceOptions& options, Filter filter = Filter())
      : fst_(fst), distance_(*distance), options_(options), filter_(filter) {
    distance_.clear();
  }

  // False on failure.
  bool Run(StateId source) {
    ++run_;
    if (fst_.Start() != kNoStateId) {
      // A queue that could not be built (a topological order of a cyclic transducer has none)
      // would be read outside its order, so the run fails instead.
      if (!WeightIsSuitable() || options_.state_queue->Error()) return false;
      if (!Search(source == kNoStateId ? fst_.Start() : source)) return false;
    }
    return !fst_.Properties(kError, false);
  }

  // The distance of `s` from the source of the last run.
  Weight Distance(StateId s) const {
    const bool reached = static_cast<size_t>(s) < progress_.size() && progress_[s].run == run_;
    return reached ? distance_[s] : Weight::Zero();
  }

 private:
  struct Progress {
    Weight residual = Weight::Zero();  // The part of the distance that is not yet passed on.
    bool enqueued = false;
    int run = 0;  // The last one that reached the state.
  };

  bool WeightIsSuitable() const {
    if (!(Weight::kProperties & kRightSemiring)) {
      FST_ERROR() << "ShortestDistance: Weight needs to be right distributive: " << Weight::Type();
      return false;
    }
    if (options_.first_path && !(Weight::kProperties & kPath)) {
      FST_ERROR() << "ShortestDistance: The first_path option is disallowed when "
                  << "Weight does not have the path property: " << Weight::Type();
      return false;
    }
    return true;
  }

  bool Search(StateId source) {
    QueueBase& queue = *options_.state_queue;
    queue.Clear();
    Relax(source, Weight::One());
    while (!queue.Empty()) {
      const StateId s = queue.Pop();
      if (options_.first_path && fst_.Final(s) != Weight::Zero()) break;
      progress_[s].enqueued = false;
      const Weight residual = std::exchange(progress_[s].residual, Weight::Zero());
      for (const A& arc : Arcs(fst_, s)) {
        if (filter_(arc) && !Relax(arc.nextstate, Times(residual, arc.weight))) return false;
      }
    }
    return true;
  }

  // Adds paths of total `weight` to those that reach `s`. False if a weight is no member.
  bool Relax(StateId s, const Weight& weight) {
    Weight& distance = GrowTo(distance_, s, Weight::Zero());
    Progress& progress = GrowTo(progress_, s);
    if (progress.run != run_) {
      distance = Weight::Zero();
      progress = {Weight::Zero(), false, run_};
    }
    Weight sum = Plus(distance, weight);
    if (ApproxEqual(distance, sum, options_.delta)) return true;
    distance = std::move(sum);
    progress.residual = Plus(progress.residual, weight);
    if (!distance.Member() || !progress.residual.Member()) return false;
    if (std::exchange(progress.enqueued, true)) {
      options_.state_queue->Update(s);
    } else {
      options_.state_queue->Enqueue(s);
    }
    return true;
  }

  const Fst<A>& fst_;
  std::vector<Weight>& distance_;
  const ShortestDistanceOptions options_;
  Filter filter_;
  std::vector<Progress> progress_;
  int run_ = 0;
};

// Along the arcs that pass `filter`, in the order of the options' queue.
template <class A, class Filter = AnyArcFilter>
void ShortestDistance(const Fst<A>& fst, std::vector<typename A::Weight>* distance,
                      const ShortestDistanceOptions& options, Filter filter = Filter()) {
  if (!ShortestDistanceState<A, Filter>(fst, distance, options, filter).Run(options.source)) {
    distance->assign(1, A::Weight::NoWeight());
  }
}

namespace internal {

template <class A>
void DistanceFromStart(const Fst<A>& fst, std::vector<typename A::Weight>* distance, float delta) {
  AutoQueue queue(fst, distance);
  ShortestDistanceOptions options(&queue);
  options.delta = delta;
  ShortestDistance(fst, distance, options);
}

}  // namespace internal

// From the start state to each state or, with `reverse`, from each state to the final states.
template <class A>
void ShortestDistance(const Fst<A>& fst, std::vector<typename A::Weight>* distance,
                      bool reverse = false, float delta = kDelta) {
  if (!reverse) return internal::DistanceFromStart(fst, distance, delta);
  VectorFst<ReverseArc<A>> reversed;
  Reverse(fst, &reversed);
  std::vector<typename ReverseArc<A>::Weight> backwards;
  internal::DistanceFromStart(reversed, &backwards, delta);
  distance->clear();
  if (IsFailedDistance(backwards)) distance->push_back(A::Weight::NoWeight());
  for (size_t i = 1; i < backwards.size(); ++i) distance->push_back(backwards[i].Reverse());
}

extern template void ShortestDistance(const StdFst&, std::vector<TropicalWeight>*, bool, float);

}  // namespace nlp_fst
