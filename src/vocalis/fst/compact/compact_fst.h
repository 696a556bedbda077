// CompactFst, an immutable transducer that keeps its arcs in the short form of a compactor.
//
// Its own ArcIterator, and so its matcher, decodes arcs straight from the store. Through the Fst
// interface a state is decoded into a small cache, so each thread needs its own safe copy.
//
// Its file body is the compactor's data, then the store.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "vocalis/fst/cache/cache_impl.h"
#include "vocalis/fst/compact/compact_store.h"
#include "vocalis/fst/sorted_matcher.h"
#include "vocalis/fst/vector_fst.h"

namespace nlp_fst {

// Decodes the arcs of one state from a store.
template <class A, class Compactor, class Store>
class CompactArcIterator : public IteratorRange<CompactArcIterator<A, Compactor, Store>> {
 public:
  CompactArcIterator(const Compactor& compactor, const Store& store, StateId s)
      : compactor_(compactor),
        cursor_(store),
        state_(s),
        first_(store.States(s)),
        size_(store.States(s + 1) - first_) {
    if (size_ > 0 && Value().ilabel == kNoLabel) {
      final_weight_ = arc_.weight;
      ++first_;
      --size_;
    }
  }

  typename A::Weight Final() const { return final_weight_; }
  size_t NumArcs() const { return size_; }

  bool Done() const { return position_ >= size_; }
  // Valid until the next call.
  const A& Value() const {
    arc_ = compactor_.Expand(state_, cursor_.Compacts(first_ + position_), flags_);
    return arc_;
  }
  void Next() { ++position_; }
  size_t Position() const { return position_; }
  void Seek(size_t position) { position_ = position; }
  void Reset() { position_ = 0; }
  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t flags, uint32_t mask) {
    flags_ = (flags_ & ~mask) | (flags & kArcValueFlags);
  }

 private:
  const Compactor& compactor_;
  mutable typename Store::Cursor cursor_;
  StateId state_;
  size_t first_;
  size_t size_;
  size_t position_ = 0;
  typename A::Weight final_weight_ = A::Weight::Zero();
  mutable A arc_;
  uint32_t flags_ = kArcValueFlags;
};

template <class A, class Compactor, class Unsigned, class Store>
class CompactFstImpl final : public CacheImpl<A> {
 public:
  using Weight = typename A::Weight;
  using Decoder = CompactArcIterator<A, Compactor, Store>;

  CompactFstImpl(const Fst<A>& fst, Compactor compactor, const CacheOptions& options)
      : CacheImpl<A>(TypeName(), options),
        compactor_(std::make_shared<Compactor>(std::move(compactor))),
        store_(std::make_shared<Store>(fst, *compactor_)) {
    this->CopySymbolsFrom(fst);
    if (store_->Error()) this->SetError();
    const uint64_t copied = ImmutableCopyProperties(fst);
    if ((copied & kError) || !compactor_->Compatible(fst)) {
      FST_ERROR() << "CompactFstImpl: Input Fst incompatible with compactor";
      // It shows no state, and so keeps the properties of a fresh, empty transducer.
      this->SetProperties(kNullProperties | kExpanded | kError);
    } else {
      this->SetProperties(copied | kExpanded);
    }
  }

  // "compact", the width of a position unless it is 32 bits, the compactor, and the store unless
  // it is the plain one: "compact16_acceptor", for example.
  static std::string TypeName() {
    std::string name = "compact";
    if (sizeof(Unsigned) != sizeof(uint32_t)) name += std::to_string(8 * sizeof(Unsigned));
    name += "_" + Compactor::Type();
    if (Store::Type() != "compact") name += "_" + Store::Type();
    return name;
  }

  static std::shared_ptr<CompactFstImpl> Read(std::istream& stream, const FstReadOptions& options) {
    std::shared_ptr<CompactFstImpl> impl(new CompactFstImpl);
    const auto header = impl->ReadFlatHeader(stream, options, A::Type());
    if (!header) return nullptr;
    // Counts that no store could hold, or a start outside the states, would size the store's
    // reads from a damaged header; such a file is refused with a line of its own.
    if (header->HasValidCounts()) {
      impl->compactor_ = Compactor::Read(stream);
      if (!impl->compactor_) return nullptr;
      impl->store_ = Store::Read(stream, options, *header, *impl->compactor_);
      if (!impl->store_) return nullptr;
      if (impl->StoreIsSound()) return impl;
    }
    LOG(ERROR) << "CompactFst::Read: Read failed: " << options.source;
    return nullptr;
  }

  bool Write(std::ostream& stream, const FstWriteOptions& options) const {
    FstHeader header = this->MakeHeader(A::Type(), FlatFileVersion(options));
    header.start = store_->Start();
    header.numstates = store_->NumStates();
    header.numarcs = store_->NumArcs();
    this->WriteHeader(stream, options, header);
    compactor_->Write(stream);
    return store_->Write(stream, options);
  }

  // These hide the cache's versions: the store answers them without expanding the state.
  StateId Start() const { return InError() ? kNoStateId : store_->Start(); }
  StateId NumStates() const { return InError() ? 0 : store_->NumStates(); }
  Weight Final(StateId s) const { return Decode(s).Final(); }
  size_t NumArcs(StateId s) const { return Decode(s).NumArcs(); }

  size_t NumInputEpsilons(StateId s) {
    if (this->StoredProperties() & kILabelSorted) return CountLeadingEpsilons(s, &A::ilabel);
    return CacheImpl<A>::NumInputEpsilons(s);
  }

  size_t NumOutputEpsilons(StateId s) {
    if (this->StoredProperties() & kOLabelSorted) return CountLeadingEpsilons(s, &A::olabel);
    return CacheImpl<A>::NumOutputEpsilons(s);
  }

  const Compactor& compactor() const { return *compactor_; }
  const Store& store() const { return *store_; }

 private:
  CompactFstImpl() : CacheImpl<A>(TypeName(), CacheOptions::Minimal()) {}

  bool InError() const { return this->StoredProperties() & kError; }
  Decoder Decode(StateId s) const { return Decoder(*compactor_, *store_, s); }

  StateId ComputeStart() override { return Start(); }
  Weight ComputeFinal(StateId s) override { return Final(s); }
  void Expand(StateId s) override {
    for (const A& arc : Decode(s)) this->PushArc(arc);
  }

  // The epsilons, label 0, before the first positive label. A negative label other than the final
  // weight's is no epsilon: counting it would make the answer differ from the expanded state's.
  size_t CountLeadingEpsilons(StateId s, Label A::*side) const {
    size_t count = 0;
    for (const A& arc : Decode(s)) {
      if (arc.*side > kEpsilon) break;
      count += arc.*side == kEpsilon;
    }
    return count;
  }

  // Whether the elements of every state lie in the store and decode to arcs that lead to states,
  // after at most one final weight. A file that fails this would have its arcs read from outside
  // the store, or lead to states that do not exist.
  bool StoreIsSound() const {
    typename Store::Cursor cursor(*store_);
    const StateId num_states = store_->NumStates();
    for (StateId s = 0; s < num_states; ++s) {
      const uint64_t begin = store_->States(s);
      const uint64_t end = store_->States(s + 1);
      if (begin > end || end > store_->NumCompacts()) return false;
      for (uint64_t i = begin; i < end; ++i) {
        const auto& element = cursor.Compacts(i);
        if (!compactor_->CanExpand(element)) return false;
        const A arc = compactor_->Expand(s, element);
        const bool leads_to_state = arc.nextstate >= 0 && arc.nextstate < num_states;
        if (arc.ilabel == kNoLabel ? i != begin : !leads_to_state) return false;
      }
    }
    return true;
  }

  // Immutable, and shared by all copies, safe ones too: the shared pointer owns it, so no copy
  // keeps a compactor or a flag of its own.
  std::shared_ptr<const Compactor> compactor_;
  std::shared_ptr<const Store> store_;
};

template <class A, class Compactor, class Unsigned = uint32_t,
          class Store = DefaultCompactStore<typename Compactor::Element, Unsigned>>
class CompactFst final : public ImplToExpandedFst<CompactFstImpl<A, Compactor, Unsigned, Store>> {
  using Impl = CompactFstImpl<A, Compactor, Unsigned, Store>;
  using Base = ImplToExpandedFst<Impl>;

 public:
  CompactFst() : CompactFst(VectorFst<A>()) {}

  // If `fst` has not the shape that the compactor needs, or is too large for `Unsigned`, the
  // result has kError and no states.
  CompactFst(const Fst<A>& fst, Compactor compactor,
             const CacheOptions& options = CacheOptions::Minimal())
      : Base(std::make_shared<Impl>(fst, std::move(compactor), options)) {}

  // With the compactor that suits `fst`.
  explicit CompactFst(const Fst<A>& fst) : CompactFst(fst, Compactor::For(fst)) {}

  explicit CompactFst(std::shared_ptr<Impl> impl) : Base(std::move(impl)) {}

  std::unique_ptr<Fst<A>> Copy(bool safe = false) const override {
    return std::make_unique<CompactFst>(safe ? std::make_shared<Impl>(this->impl()) : this->impl_);
  }

  static std::unique_ptr<CompactFst> Read(std::istream& stream, const FstReadOptions& options) {
    std::shared_ptr<Impl> impl = Impl::Read(stream, options);
    return impl ? std::make_unique<CompactFst>(std::move(impl)) : nullptr;
  }

  using Base::Write;
  bool Write(std::ostream& stream, const FstWriteOptions& options) const override {
    return this->impl().Write(stream, options);
  }

  std::unique_ptr<MatcherBase<A>> InitMatcher(MatchType match_type) const override {
    return std::make_unique<SortedMatcher<CompactFst>>(*this, match_type);
  }

  // The store's states, also when the transducer is in error and NumStates() shows none.
  void InitStateIterator(StateIteratorData* data) const override {
    data->nstates = this->impl().store().NumStates();
  }
};

template <class A, class Compactor, class Unsigned, class Store>
class ArcIterator<CompactFst<A, Compactor, Unsigned, Store>>
    : public CompactArcIterator<A, Compactor, Store> {
 public:
  ArcIterator(const CompactFst<A, Compactor, Unsigned, Store>& fst, StateId s)
      : CompactArcIterator<A, Compactor, Store>(fst.impl().compactor(), fst.impl().store(), s) {}
};

}  // namespace nlp_fst
