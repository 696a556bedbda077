// State queues decide the order in which a search takes up the states whose distance has changed.
// Any order gives the same distances; a good one takes each state up only once.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "vocalis/fst/algorithms/search/keyed_heap.h"
#include "vocalis/fst/algorithms/top_sort.h"
#include "vocalis/fst/state_map.h"

namespace nlp_fst {

enum QueueType {
  kTrivialQueue = 0,  // None is needed: a component without an arc inside it.
  kFifoQueue = 1,
  kLifoQueue = 2,
  kShortestFirstQueue = 3,
  kTopOrderQueue = 4,
  kStateOrderQueue = 5,
  kSccQueue = 6,
  kAutoQueue = 7,
};

class QueueBase {
 public:
  explicit QueueBase(QueueType type) : type_(type) {}
  virtual ~QueueBase() = default;

  QueueType Type() const { return type_; }
  // A queue in error must not be used.
  bool Error() const { return error_; }

  // Head and Dequeue need a queue that is not empty.
  virtual StateId Head() const = 0;
  virtual void Enqueue(StateId s) = 0;
  virtual void Dequeue() = 0;
  // Says that the rank of an enqueued state may have changed.
  virtual void Update(StateId /*s*/) {}
  virtual bool Empty() const = 0;
  virtual void Clear() = 0;

  StateId Pop() {
    const StateId head = Head();
    Dequeue();
    return head;
  }

 protected:
  void SetError() { error_ = true; }

 private:
  QueueType type_;
  bool error_ = false;
};

// Serves states in order of arrival, or in the opposite order.
template <QueueType kType>
class ArrivalQueue final : public QueueBase {
 public:
  ArrivalQueue() : QueueBase(kType) {}

  StateId Head() const override { return states_.front(); }
  void Enqueue(StateId s) override {
    kType == kFifoQueue ? states_.push_back(s) : states_.push_front(s);
  }
  void Dequeue() override { states_.pop_front(); }
  bool Empty() const override { return states_.empty(); }
  void Clear() override { states_.clear(); }

 private:
  std::deque<StateId> states_;
};

using FifoQueue = ArrivalQueue<kFifoQueue>;
using LifoQueue = ArrivalQueue<kLifoQueue>;

// Serves the lowest state first. A state that is enqueued twice is served once.
class StateOrderQueue final : public QueueBase {
 public:
  StateOrderQueue() : QueueBase(kStateOrderQueue) {}

  StateId Head() const override;
  void Enqueue(StateId s) override;
  void Dequeue() override;
  bool Empty() const override { return size_ == 0; }
  void Clear() override;

 private:
  // The lowest state in the queue lies at or after `front_`, which a dequeue moves past the state
  // it served and Head moves on to the next enqueued one. A search in topological order enqueues
  // the states after the one it serves, so that a distant state waiting in the queue is scanned
  // towards once in all, not once per state served.
  mutable StateId front_ = 0;
  StateId back_ = kNoStateId;  // The highest state in the queue.
  size_t size_ = 0;
  std::vector<bool> enqueued_;
};

// Serves states in topological order.
class TopOrderQueue final : public QueueBase {
 public:
  // `order` gives the position of each state. Without one, the queue is in error.
  explicit TopOrderQueue(std::optional<std::vector<StateId>> order);

  // In error if the arcs that pass `filter` form a cycle.
  template <class A, class Filter>
  TopOrderQueue(const Fst<A>& fst, Filter filter) : TopOrderQueue(TopOrder(fst, filter)) {}

  StateId Head() const override { return states_[positions_.Head()]; }
  void Enqueue(StateId s) override { positions_.Enqueue(order_[s]); }
  void Dequeue() override { positions_.Dequeue(); }
  bool Empty() const override { return positions_.Empty(); }
  void Clear() override { positions_.Clear(); }

 private:
  std::vector<StateId> order_;
  std::vector<StateId> states_;  // By position.
  StateOrderQueue positions_;
};

// Serves the components in order, each through a queue of its own.
class SccQueue final : public QueueBase {
 public:
  // `scc` gives the component of each state. `queues` holds null for a trivial component.
  SccQueue(std::vector<StateId> scc, std::vector<std::unique_ptr<QueueBase>> queues);

  StateId Head() const override;
  void Enqueue(StateId s) override;
  void Dequeue() override;
  void Update(StateId s) override;
  bool Empty() const override { return waiting_components_.Empty(); }
  void Clear() override;

 private:
  std::vector<StateId> scc_;
  std::vector<std::unique_ptr<QueueBase>> queues_;
  std::vector<StateId> trivial_;  // The one state of each trivial component.
  StateOrderQueue waiting_components_;
};

// Serves the state that `Less` puts first. Without `kUpdate` a state keeps its place when its rank
// improves, which saves keeping track of where it is.
template <class Less, bool kUpdate = true>
class ShortestFirstQueue : public QueueBase {
 public:
  explicit ShortestFirstQueue(Less less) : QueueBase(kShortestFirstQueue), heap_(std::move(less)) {}

  StateId Head() const override { return heap_.Top(); }
  bool Empty() const override { return heap_.Empty(); }

  void Enqueue(StateId s) override {
    const int key = heap_.Insert(s);
    if (kUpdate) GrowTo(keys_, s, kNoKey) = key;
  }

  void Dequeue() override {
    const StateId s = heap_.Pop();
    if (kUpdate) keys_[s] = kNoKey;
  }

  // With kUpdate, also enqueues a state that is not in the queue.
  void Update(StateId s) override {
    if (!kUpdate) return;
    Contains(s) ? heap_.Update(keys_[s], s) : Enqueue(s);
  }

  void Clear() override {
    heap_.Clear();
    keys_.clear();
  }

  // Only with kUpdate.
  bool Contains(StateId s) const { return ValueAt(keys_, s, kNoKey) != kNoKey; }

 private:
  static constexpr int kNoKey = -1;

  KeyedHeap<Less> heap_;
  std::vector<int> keys_;  // By state.
};

// Orders states by their entries in a vector of distances, which must cover the states compared.
template <class W>
struct StateWeightCompare {
  bool operator()(StateId a, StateId b) const { return NaturalLess((*weights)[a], (*weights)[b]); }

  const std::vector<W>* weights;
};

// Dijkstra's order. `distance` is the vector that the search fills.
class NaturalShortestFirstQueue final
    : public ShortestFirstQueue<StateWeightCompare<TropicalWeight>> {
 public:
  explicit NaturalShortestFirstQueue(const std::vector<TropicalWeight>& distance)
      : ShortestFirstQueue({&distance}) {}
};

}  // namespace nlp_fst
