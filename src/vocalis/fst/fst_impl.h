// What the concrete transducer types are built from. A transducer object is a thin handle that
// forwards to an implementation, which its copies share.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vocalis/fst/mutable_fst.h"
#include "vocalis/fst/properties/computation.h"
#include "vocalis/fst/properties/edit_rules.h"

namespace nlp_fst {

// The base of every implementation: type name, property word and symbol tables.
class FstImpl {
 public:
  explicit FstImpl(std::string type = "null", uint64_t properties = 0)
      : properties_(properties), type_(std::move(type)) {}
  FstImpl(const FstImpl& other);
  FstImpl& operator=(const FstImpl&) = delete;
  virtual ~FstImpl() = default;

  const std::string& Type() const { return type_; }
  void SetType(std::string type) { type_ = std::move(type); }

  // Delayed transducers override it to pass on errors that their inputs met since.
  virtual uint64_t Properties(uint64_t mask) const { return StoredProperties() & mask; }
  uint64_t StoredProperties() const { return properties_.load(std::memory_order_relaxed); }

  // Replaces the word, but for kError. For the sole owner of the implementation.
  void SetProperties(uint64_t props) {
    properties_.store((StoredProperties() & kError) | props, std::memory_order_relaxed);
  }
  // Replaces the bits under `mask`, but never clears kError. The word is a cache of facts, which
  // readers on several threads may fill at once.
  void SetProperties(uint64_t props, uint64_t mask) const;
  void SetError() const { SetProperties(kError, kError); }

  const SymbolTable* InputSymbols() const { return isymbols_.get(); }
  const SymbolTable* OutputSymbols() const { return osymbols_.get(); }
  SymbolTable* MutableInputSymbols() { return isymbols_.get(); }
  SymbolTable* MutableOutputSymbols() { return osymbols_.get(); }
  void SetInputSymbols(const SymbolTable* table) { isymbols_ = table ? table->Copy() : nullptr; }
  void SetOutputSymbols(const SymbolTable* table) { osymbols_ = table ? table->Copy() : nullptr; }

  template <class Source>
  void CopySymbolsFrom(const Source& source) {
    SetInputSymbols(source.InputSymbols());
    SetOutputSymbols(source.OutputSymbols());
  }

  // Reads up to the body: the header (unless the options carry it), which must name this type and
  // `arc_type`, and the symbol tables. Takes the header's properties. Logs a failure.
  std::optional<FstHeader> ReadHeader(std::istream& stream, const FstReadOptions& options,
                                      const std::string& arc_type, int32_t min_version);

  // ReadHeader for the types made of flat arrays: version 1 means aligned, whatever the flags say.
  std::optional<FstHeader> ReadFlatHeader(std::istream& stream, const FstReadOptions& options,
                                          const std::string& arc_type);

  // A header with this type and property word; the start and the counts are left to fill in.
  FstHeader MakeHeader(const std::string& arc_type, int32_t version) const;

  void WriteHeader(std::ostream& stream, const FstWriteOptions& options,
                   const FstHeader& header) const {
    WriteFstHeader(stream, options, header, InputSymbols(), OutputSymbols());
  }

 private:
  mutable std::atomic<uint64_t> properties_;
  std::string type_;
  std::unique_ptr<SymbolTable> isymbols_;
  std::unique_ptr<SymbolTable> osymbols_;
};

// Forwards the read interface. `Interface` is Fst, ExpandedFst or MutableFst of the arc type.
template <class Impl, class Interface>
class ImplToFst : public Interface {
 public:
  using Arc = typename Interface::Arc;
  using Weight = typename Arc::Weight;

  StateId Start() const override { return impl_->Start(); }
  Weight Final(StateId s) const override { return impl_->Final(s); }
  size_t NumArcs(StateId s) const override { return impl_->NumArcs(s); }
  size_t NumInputEpsilons(StateId s) const override { return impl_->NumInputEpsilons(s); }
  size_t NumOutputEpsilons(StateId s) const override { return impl_->NumOutputEpsilons(s); }
  const std::string& Type() const override { return impl_->Type(); }
  const SymbolTable* InputSymbols() const override { return impl_->InputSymbols(); }
  const SymbolTable* OutputSymbols() const override { return impl_->OutputSymbols(); }

  uint64_t Properties(uint64_t mask, bool test) const override {
    if (!test) return impl_->Properties(mask);
    uint64_t known = 0;
    const uint64_t props = TestProperties<Arc>(*this, mask, &known);
    impl_->SetProperties(props, known);
    return props & mask;
  }

  void InitArcIterator(StateId s, ArcIteratorData<Arc>* data) const override {
    impl_->InitArcIterator(s, data);
  }

  const Impl& impl() const { return *impl_; }

 protected:
  explicit ImplToFst(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  ImplToFst(const ImplToFst&) = default;
  ImplToFst& operator=(const ImplToFst& other) {
    impl_ = other.impl_;
    return *this;
  }

  std::shared_ptr<Impl> impl_;
};

template <class Impl, class Interface = ExpandedFst<typename Impl::Arc>>
class ImplToExpandedFst : public ImplToFst<Impl, Interface> {
 public:
  StateId NumStates() const override { return this->impl_->NumStates(); }

  void InitStateIterator(StateIteratorData* data) const override {
    data->nstates = this->impl_->NumStates();
  }

  using Interface::Write;
  bool Write(const std::string& filename) const override {
    return WriteFstFile(filename, [this](std::ostream& stream, const FstWriteOptions& options) {
      return this->Write(stream, options);
    });
  }

 protected:
  using ImplToFst<Impl, Interface>::ImplToFst;
};

// Forwards the edits and keeps the property word true. An implementation that is shared is
// replaced by a private one, made from this transducer, before the first edit.
template <class Impl>
class ImplToMutableFst : public ImplToExpandedFst<Impl, MutableFst<typename Impl::Arc>> {
  using Base = ImplToExpandedFst<Impl, MutableFst<typename Impl::Arc>>;

 public:
  using Arc = typename Impl::Arc;
  using Weight = typename Arc::Weight;

  static constexpr uint64_t kStaticProperties = kExpanded | kMutable;

  void SetStart(StateId s) override {
    Impl& impl = DetachImpl();
    const bool is_first = impl.Start() == kNoStateId && s != kNoStateId;
    const uint64_t props = impl.StoredProperties();
    impl.SetProperties(is_first ? SetFirstStartProperties(props) : SetStartProperties(props));
    impl.SetStart(s);
  }

  void SetFinal(StateId s, Weight weight = Weight::One()) override {
    Impl& impl = DetachImpl();
    impl.SetProperties(SetFinalProperties(impl.StoredProperties(), impl.Final(s), weight));
    impl.SetFinal(s, std::move(weight));
  }

  void SetProperties(uint64_t props, uint64_t mask) override {
    // The other bits are facts about the shared states, as true for a copy as for this object.
    if ((this->impl_->StoredProperties() ^ props) & mask & kError) DetachImpl();
    this->impl_->SetProperties(props, mask);
  }

  StateId AddState() override {
    Impl& impl = DetachImpl();
    impl.SetProperties(AddStateProperties(impl.StoredProperties()));
    return impl.AddState();
  }

  void AddArc(StateId s, const Arc& arc) override {
    Impl& impl = DetachImpl();
    impl.SetProperties(AddArcProperties(impl.StoredProperties(), s, arc, impl.LastArc(s)));
    impl.AddArc(s, arc);
  }

  void DeleteStates() override {
    if (this->impl_.use_count() > 1) {
      auto empty = std::make_shared<Impl>();
      empty->CopySymbolsFrom(*this);
      this->impl_ = std::move(empty);
      return;
    }
    Impl& impl = *this->impl_;
    impl.DeleteStates();
    impl.SetProperties(DeleteAllStatesProperties(impl.StoredProperties(), kStaticProperties));
  }

  void DeleteStates(const std::vector<StateId>& states) override {
    DetachImpl().DeleteStates(states);
  }

  void DeleteArcs(StateId s, size_t n) override {
    Impl& impl = DetachImpl();
    impl.DeleteArcs(s, n);
    impl.SetProperties(DeleteArcsProperties(impl.StoredProperties()));
  }

  void DeleteArcs(StateId s) override { DeleteArcs(s, this->impl_->NumArcs(s)); }

  void ReserveStates(size_t n) override { DetachImpl().ReserveStates(n); }
  void ReserveArcs(StateId s, size_t n) override { DetachImpl().ReserveArcs(s, n); }

  SymbolTable* MutableInputSymbols() override { return DetachImpl().MutableInputSymbols(); }
  SymbolTable* MutableOutputSymbols() override { return DetachImpl().MutableOutputSymbols(); }
  void SetInputSymbols(const SymbolTable* table) override { DetachImpl().SetInputSymbols(table); }
  void SetOutputSymbols(const SymbolTable* table) override { DetachImpl().SetOutputSymbols(table); }

  std::unique_ptr<MutableArcIteratorBase<Arc>> InitMutableArcIterator(StateId s) override {
    return DetachImpl().InitMutableArcIterator(s);
  }

 protected:
  using Base::Base;

  void Assign(const Fst<Arc>& fst) override { this->impl_ = std::make_shared<Impl>(fst); }

  Impl& DetachImpl() {
    if (this->impl_.use_count() > 1) Assign(*this);
    return *this->impl_;
  }
};

}  // namespace nlp_fst
