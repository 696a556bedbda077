// Transducers that carry the data of a look-ahead matcher in the same file, and hand that matcher
// out through InitMatcher, so that composition gets look-ahead from them without knowing it.
//
// A file of such a type is an outer header with the type's name and no states, a magic number,
// the wrapped transducer with its own header, and the add-on: a byte that says whether it follows,
// then for each of its two halves a byte that says whether that half follows, and the half.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "vocalis/fst/fst_impl.h"
#include "vocalis/fst/io/binary_io.h"

// The lines of the add-on readers and writers carry the library's name for them.
#pragma push_macro("LOG_SOURCE")
#undef LOG_SOURCE
#define LOG_SOURCE "nlp/fst/lib/add-on-inl"

namespace nlp_fst {

inline constexpr int32_t kAddOnMagicNumber = 446681434;  // 0x1A9FD15A

// The data of the input-side matcher and of the output-side one; either may be absent.
template <class T1, class T2 = T1>
class AddOnPair {
 public:
  AddOnPair(std::shared_ptr<T1> first, std::shared_ptr<T2> second)
      : first_(std::move(first)), second_(std::move(second)) {}

  const std::shared_ptr<T1>& first() const { return first_; }
  const std::shared_ptr<T2>& second() const { return second_; }

  // Null if the stream ends early or a half is damaged.
  static std::unique_ptr<AddOnPair> Read(std::istream& stream) {
    std::shared_ptr<T1> first;
    std::shared_ptr<T2> second;
    if (!ReadHalf(stream, &first) || !ReadHalf(stream, &second)) return nullptr;
    return std::make_unique<AddOnPair>(std::move(first), std::move(second));
  }

  bool Write(std::ostream& stream) const {
    return WriteHalf(stream, first_) && WriteHalf(stream, second_);
  }

  // Whether each half can serve a transducer of `num_states` states.
  bool Fits(int64_t num_states) const {
    return (!first_ || first_->Fits(num_states)) && (!second_ || second_->Fits(num_states));
  }

 private:
  template <class T>
  static bool ReadHalf(std::istream& stream, std::shared_ptr<T>* half) {
    uint8_t present = 0;
    if (!ReadValue(stream, &present)) return false;
    if (present != 1) return true;
    *half = T::Read(stream);
    return *half != nullptr;
  }

  template <class T>
  static bool WriteHalf(std::ostream& stream, const std::shared_ptr<T>& half) {
    WriteValue<uint8_t>(stream, half ? 1 : 0);
    return !half || half->Write(stream);
  }

  std::shared_ptr<T1> first_;
  std::shared_ptr<T2> second_;
};

// A wrapped transducer of type `F` and a shared add-on of type `T`, which may be absent.
template <class F, class T>
class AddOnImpl : public FstImpl {
 public:
  using Arc = typename F::Arc;
  using Weight = typename Arc::Weight;
  using WrappedFst = F;
  using AddOn = T;

  AddOnImpl(const F& fst, std::string type, std::shared_ptr<T> add_on = nullptr)
      : FstImpl(std::move(type)), fst_(fst), add_on_(std::move(add_on)) {
    SetProperties(fst_.Properties(kFstProperties, false));
    CopySymbolsFrom(fst_);
  }

  // A `safe` copy has a wrapped transducer of its own, which still shares the arrays.
  AddOnImpl(const AddOnImpl& other, bool safe)
      : FstImpl(other.Type()), fst_(*CopyFst(other.fst_, safe)), add_on_(other.add_on_) {
    SetProperties(fst_.Properties(kCopyProperties, false));
    CopySymbolsFrom(fst_);
  }

  const F& Wrapped() const { return fst_; }
  const std::shared_ptr<T>& GetAddOn() const { return add_on_; }
  void SetAddOn(std::shared_ptr<T> add_on) { add_on_ = std::move(add_on); }

  StateId Start() const { return fst_.Start(); }
  Weight Final(StateId s) const { return fst_.Final(s); }
  size_t NumArcs(StateId s) const { return fst_.NumArcs(s); }
  size_t NumInputEpsilons(StateId s) const { return fst_.NumInputEpsilons(s); }
  size_t NumOutputEpsilons(StateId s) const { return fst_.NumOutputEpsilons(s); }
  StateId NumStates() const { return fst_.NumStates(); }
  void InitArcIterator(StateId s, ArcIteratorData<Arc>* data) const {
    fst_.InitArcIterator(s, data);
  }

  // Logs and returns null on failure. An add-on that is absent, or whose data does not fit the
  // wrapped transducer, leaves nothing to read.
  static std::shared_ptr<AddOnImpl> Read(std::istream& stream, const FstReadOptions& options) {
    FstReadOptions with_header = options;
    FstHeader header;
    if (!with_header.header) {
      if (!header.Read(stream, options.source)) return nullptr;
      with_header.header = &header;
    }
    const std::string type = with_header.header->fsttype;
    FstImpl outer(type, kExpanded);
    if (!outer.ReadHeader(stream, with_header, Arc::Type(), kAddOnFileVersion)) return nullptr;
    int32_t magic = 0;
    if (!ReadValue(stream, &magic) || magic != kAddOnMagicNumber) {
      LOG(ERROR) << "AddOnImpl::Read: Bad add-on header: " << options.source;
      return nullptr;
    }
    std::unique_ptr<F> fst = F::Read(stream, options.ForEmbeddedFst());
    if (!fst) return nullptr;
    // A file cut before the add-on's flag is refused rather than taken as one without an add-on,
    // and a refused add-on is named here, since the add-on readers log nothing of their own.
    uint8_t has_add_on = 0;
    std::shared_ptr<T> add_on;
    if (!ReadValue(stream, &has_add_on) || (has_add_on == 1 && !(add_on = T::Read(stream)))) {
      LOG(ERROR) << "AddOnImpl::Read: Read failed: " << options.source;
      return nullptr;
    }
    // The matchers index the add-on's data by the wrapped transducer's states: data made for
    // another transducer would be read past its end.
    if (add_on && !add_on->Fits(fst->NumStates())) {
      LOG(ERROR) << "AddOnImpl::Read: Add-on does not fit the Fst: " << options.source;
      return nullptr;
    }
    return std::make_shared<AddOnImpl>(*fst, type, std::move(add_on));
  }

  // False if any part fails to write. The add-on's bytes count too: a stream that failed on them
  // holds a file that no reader takes, which must not be reported as written.
  bool Write(std::ostream& stream, const FstWriteOptions& options) const {
    FstWriteOptions outer = options;
    outer.write_isymbols = false;
    outer.write_osymbols = false;
    WriteHeader(stream, outer, MakeHeader(Arc::Type(), kAddOnFileVersion));
    WriteValue<int32_t>(stream, kAddOnMagicNumber);
    FstWriteOptions inner = options;
    inner.write_header = true;
    if (!fst_.Write(stream, inner)) return false;
    WriteValue<uint8_t>(stream, add_on_ ? 1 : 0);
    if ((add_on_ && !add_on_->Write(stream)) || !stream.flush()) {
      LOG(ERROR) << "AddOnImpl::Write: Write failed: " << options.source;
      return false;
    }
    return true;
  }

 private:
  static constexpr int32_t kAddOnFileVersion = 1;

  F fst_;
  std::shared_ptr<T> add_on_;
};

// The initialiser of a matcher transducer whose matchers need nothing changed.
struct NullMatcherFstInit {
  template <class Impl>
  explicit NullMatcherFstInit(std::shared_ptr<Impl>* /*impl*/) {}
};

// A transducer of type `F` whose InitMatcher hands out matchers of type `M`, given the half of the
// add-on for their side. Its type name is Name::Type(). `Init`, constructed over a new
// implementation, may rework or replace it, as the label look-ahead types renumber their labels.
template <class F, class M, class Name, class Init = NullMatcherFstInit,
          class Data = AddOnPair<typename M::MatcherData>>
class MatcherFst final : public ImplToExpandedFst<AddOnImpl<F, Data>> {
  using Base = ImplToExpandedFst<AddOnImpl<F, Data>>;

 public:
  using Arc = typename F::Arc;
  using Impl = AddOnImpl<F, Data>;

  MatcherFst() : Base(std::make_shared<Impl>(F(), Name::Type())) {}

  // Converts `fst` to `F` and builds the matchers' data from it.
  explicit MatcherFst(const Fst<Arc>& fst) : Base(CreateDataAndImpl(F(fst))) {}

  explicit MatcherFst(std::shared_ptr<Impl> impl) : Base(std::move(impl)) {}

  std::unique_ptr<Fst<Arc>> Copy(bool safe = false) const override {
    return std::make_unique<MatcherFst>(safe ? std::make_shared<Impl>(this->impl(), true)
                                             : this->impl_);
  }

  static std::unique_ptr<MatcherFst> Read(std::istream& stream, const FstReadOptions& options) {
    std::shared_ptr<Impl> impl = Impl::Read(stream, options);
    return impl ? std::make_unique<MatcherFst>(std::move(impl)) : nullptr;
  }

  using Base::Write;
  bool Write(std::ostream& stream, const FstWriteOptions& options) const override {
    return this->impl().Write(stream, options);
  }

  void InitArcIterator(StateId s, ArcIteratorData<Arc>* data) const override {
    this->impl().InitArcIterator(s, data);
  }

  std::unique_ptr<MatcherBase<Arc>> InitMatcher(MatchType match_type) const override {
    return std::make_unique<M>(this->impl().Wrapped(), match_type, DataFor(match_type));
  }

  const F& Wrapped() const { return this->impl().Wrapped(); }
  const std::shared_ptr<Data>& GetAddOn() const { return this->impl().GetAddOn(); }
  const std::shared_ptr<Impl>& SharedImpl() const { return this->impl_; }

 private:
  std::shared_ptr<typename M::MatcherData> DataFor(MatchType match_type) const {
    const std::shared_ptr<Data>& add_on = GetAddOn();
    if (!add_on) return nullptr;
    return match_type == kMatchInput ? add_on->first() : add_on->second();
  }

  static std::shared_ptr<Impl> CreateDataAndImpl(const F& fst) {
    const M input_matcher(fst, kMatchInput);
    const M output_matcher(fst, kMatchOutput);
    auto impl = std::make_shared<Impl>(fst, Name::Type());
    impl->SetAddOn(std::make_shared<Data>(input_matcher.SharedData(), output_matcher.SharedData()));
    const Init init(&impl);
    return impl;
  }
};

}  // namespace nlp_fst

#pragma pop_macro("LOG_SOURCE")
