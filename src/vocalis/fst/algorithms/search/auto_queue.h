// The queue that picks the cheapest sound discipline from the shape of the transducer.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "vocalis/fst/algorithms/search/queue.h"
#include "vocalis/fst/components.h"

namespace nlp_fst {

struct ComponentQueueChoice {
  std::vector<QueueType> types;  // By component.
  bool all_trivial = true;       // No component has an arc inside it.
  bool unweighted = true;        // Every arc weighs Zero or One.
};

// Looks at the arcs that pass `filter`. `can_rank` says whether distances are at hand to rank by.
template <class A, class Filter>
ComponentQueueChoice ChooseComponentQueues(const Fst<A>& fst, const Components& components,
                                           bool can_rank, Filter filter) {
  ComponentQueueChoice choice;
  choice.types.assign(components.count, kTrivialQueue);
  for (const StateId s : States(fst)) {
    for (const A& arc : Arcs(fst, s)) {
      if (!filter(arc)) continue;
      const bool weighted = IsWeighted(arc.weight);
      if (weighted) choice.unweighted = false;
      if (!components.Together(s, arc.nextstate)) continue;
      choice.all_trivial = false;
      QueueType& type = choice.types[components.scc[s]];
      // Best first is no gain once an arc can shorten a path.
      if (!can_rank || NaturalLess(arc.weight, A::Weight::One())) {
        type = kFifoQueue;
      } else if (type == kTrivialQueue || type == kLifoQueue) {
        type = weighted ? kShortestFirstQueue : kLifoQueue;
      }
    }
  }
  return choice;
}

class AutoQueue final : public QueueBase {
 public:
  // For a search of `fst` along the arcs that pass `filter`. `distance` is the vector that the
  // search fills, or null. Unless `fst` is known to be top sorted or unweighted, it is expanded.
  template <class A, class Filter = AnyArcFilter>
  AutoQueue(const Fst<A>& fst, const std::vector<typename A::Weight>* distance,
            Filter filter = Filter())
      : QueueBase(kAutoQueue), queue_(Choose(fst, distance, filter)) {
    if (queue_->Error()) SetError();
  }

  QueueType ChosenType() const { return queue_->Type(); }

  StateId Head() const override { return queue_->Head(); }
  void Enqueue(StateId s) override { queue_->Enqueue(s); }
  void Dequeue() override { queue_->Dequeue(); }
  void Update(StateId s) override { queue_->Update(s); }
  bool Empty() const override { return queue_->Empty(); }
  void Clear() override { queue_->Clear(); }

 private:
  template <class A, class W, class Filter>
  static std::unique_ptr<QueueBase> Choose(const Fst<A>& fst, const std::vector<W>* distance,
                                           Filter filter) {
    const uint64_t props = fst.Properties(kTopSorted | kAcyclic | kUnweighted, false);
    if ((props & kTopSorted) || fst.Start() == kNoStateId) {
      return std::make_unique<StateOrderQueue>();
    }
    if (props & kAcyclic) return std::make_unique<TopOrderQueue>(fst, filter);
    if (props & kUnweighted) return std::make_unique<LifoQueue>();

    Components components = FindComponents(fst, filter);
    const auto choice = ChooseComponentQueues(fst, components, distance != nullptr, filter);
    if (choice.unweighted) return std::make_unique<LifoQueue>();
    if (choice.all_trivial) return std::make_unique<TopOrderQueue>(std::move(components.scc));
    std::vector<std::unique_ptr<QueueBase>> queues;
    for (const QueueType type : choice.types) queues.push_back(ComponentQueue(type, distance));
    return std::make_unique<SccQueue>(std::move(components.scc), std::move(queues));
  }

  template <class W>
  static std::unique_ptr<QueueBase> ComponentQueue(QueueType type, const std::vector<W>* distance) {
    using Less = StateWeightCompare<W>;
    switch (type) {
      case kTrivialQueue:
        return nullptr;
      case kLifoQueue:
        return std::make_unique<LifoQueue>();
      case kShortestFirstQueue:
        return std::make_unique<ShortestFirstQueue<Less, false>>(Less{distance});
      default:
        return std::make_unique<FifoQueue>();
    }
  }

  std::unique_ptr<QueueBase> queue_;
};

}  // namespace nlp_fst
