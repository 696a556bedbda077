#include "vocalis/fst/algorithms/search/queue.h"

#include <algorithm>

namespace nlp_fst {

StateId StateOrderQueue::Head() const {
  while (!enqueued_[front_]) ++front_;
  return front_;
}

void StateOrderQueue::Enqueue(StateId s) {
  if (Empty()) front_ = back_ = s;
  front_ = std::min(front_, s);
  back_ = std::max(back_, s);
  std::vector<bool>::reference bit = GrowTo(enqueued_, s);
  if (!bit) ++size_;
  bit = true;
}

void StateOrderQueue::Dequeue() {
  enqueued_[Head()] = false;
  ++front_;
  --size_;
}

void StateOrderQueue::Clear() {
  for (StateId s = front_; s <= back_ && size_ > 0; ++s) {
    if (enqueued_[s]) --size_;
    enqueued_[s] = false;
  }
  front_ = 0;
  back_ = kNoStateId;
}

TopOrderQueue::TopOrderQueue(std::optional<std::vector<StateId>> order)
    : QueueBase(kTopOrderQueue) {
  if (!order) {
    FST_ERROR() << "TopOrderQueue: Fst is not acyclic";
    SetError();
    return;
  }
  order_ = std::move(*order);
  states_ = InvertOrder(order_);
}

SccQueue::SccQueue(std::vector<StateId> scc, std::vector<std::unique_ptr<QueueBase>> queues)
    : QueueBase(kSccQueue),
      scc_(std::move(scc)),
      queues_(std::move(queues)),
      trivial_(queues_.size(), kNoStateId) {}

StateId SccQueue::Head() const {
  const StateId component = waiting_components_.Head();
  return queues_[component] ? queues_[component]->Head() : trivial_[component];
}

void SccQueue::Enqueue(StateId s) {
  const StateId component = scc_[s];
  waiting_components_.Enqueue(component);
  if (queues_[component]) {
    queues_[component]->Enqueue(s);
  } else {
    trivial_[component] = s;
  }
}

void SccQueue::Dequeue() {
  QueueBase* queue = queues_[waiting_components_.Head()].get();
  if (queue) queue->Dequeue();
  if (queue == nullptr || queue->Empty()) waiting_components_.Dequeue();
}

void SccQueue::Update(StateId s) {
  if (QueueBase* queue = queues_[scc_[s]].get()) queue->Update(s);
}

void SccQueue::Clear() {
  while (!Empty()) {
    if (QueueBase* queue = queues_[waiting_components_.Pop()].get()) queue->Clear();
  }
}

}  // namespace nlp_fst
