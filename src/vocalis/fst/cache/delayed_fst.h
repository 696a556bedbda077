// Delayed transducers: results of algorithms that compute a state only when it is visited. Assign
// one to a mutable transducer to expand all of it. It cannot be written to a file.
#pragma once

#include <memory>
#include <utility>

#include "vocalis/fst/cache/cache_impl.h"

namespace nlp_fst {

// Yields 0, 1, 2, ... up to the last state that the start reaches, expanding states as needed.
// The start is computed, and cached, as the iterator is made.
template <class A>
class CacheStateIterator final : public StateIteratorBase {
 public:
  explicit CacheStateIterator(CacheImpl<A>* impl) : impl_(impl) { impl_->Start(); }

  bool Done() const override { return !impl_->Reveals(state_); }
  StateId Value() const override { return state_; }
  void Next() override { ++state_; }
  void Reset() override { state_ = 0; }

 private:
  CacheImpl<A>* impl_;
  StateId state_ = 0;
};

// What each delayed algorithm derives from.
template <class A>
class DelayedFstImpl : public CacheImpl<A> {
 public:
  using CacheImpl<A>::CacheImpl;

  // A copy that shares nothing that changes.
  virtual std::shared_ptr<DelayedFstImpl> SafeCopy() const = 0;

  virtual std::unique_ptr<StateIteratorBase> MakeStateIterator() {
    return std::make_unique<CacheStateIterator<A>>(this);
  }

  // `fst` is a handle on this implementation.
  virtual std::unique_ptr<MatcherBase<A>> InitMatcher(const Fst<A>& /*fst*/, MatchType) {
    return nullptr;
  }

  uint64_t Properties(uint64_t mask) const final {
    if ((mask & kError) && InputHasError()) this->SetError();
    return this->StoredProperties() & mask;
  }

 protected:
  // An input that is itself delayed may fall into error at any time.
  virtual bool InputHasError() const = 0;
};

// The handle. The classes of the algorithms add only constructors to it.
template <class A>
class DelayedFst : public ImplToFst<DelayedFstImpl<A>, Fst<A>> {
 public:
  explicit DelayedFst(std::shared_ptr<DelayedFstImpl<A>> impl)
      : ImplToFst<DelayedFstImpl<A>, Fst<A>>(std::move(impl)) {}

  std::unique_ptr<Fst<A>> Copy(bool safe = false) const override {
    return std::make_unique<DelayedFst>(safe ? this->impl_->SafeCopy() : this->impl_);
  }

  void InitStateIterator(StateIteratorData* data) const override {
    data->base = this->impl_->MakeStateIterator();
  }

  std::unique_ptr<MatcherBase<A>> InitMatcher(MatchType match_type) const override {
    return this->impl_->InitMatcher(*this, match_type);
  }
};

}  // namespace nlp_fst
