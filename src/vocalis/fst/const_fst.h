// ConstFst, the immutable transducer made of two flat arrays: one record for each state, and all
// the arcs in state order. Its file body is those two arrays. Any number of threads may read one.
// For StdArc, LogArc and Log64Arc.
#pragma once

#include <memory>
#include <utility>

#include "vocalis/fst/fst_impl.h"
#include "vocalis/fst/io/flat_array.h"

namespace nlp_fst {

template <class W>
struct ConstState {
  W final_weight;
  uint32_t pos;  // The index of the state's first arc.
  uint32_t narcs;
  uint32_t niepsilons;
  uint32_t noepsilons;
};
static_assert(sizeof(ConstState<TropicalWeight>) == 20 && sizeof(ConstState<Log64Weight>) == 24);

template <class A>
class ConstFstImpl : public FstImpl {
 public:
  using Arc = A;
  using Weight = typename A::Weight;

  ConstFstImpl() : FstImpl("const", kNullProperties | kExpanded) {}
  explicit ConstFstImpl(const Fst<A>& fst);

  static std::shared_ptr<ConstFstImpl> Read(std::istream& stream, const FstReadOptions& options);
  bool Write(std::ostream& stream, const FstWriteOptions& options, uint64_t properties) const;

  StateId Start() const { return start_; }
  StateId NumStates() const { return static_cast<StateId>(states_region_.size()); }
  Weight Final(StateId s) const { return states_region_[s].final_weight; }
  size_t NumArcs(StateId s) const { return states_region_[s].narcs; }
  size_t NumInputEpsilons(StateId s) const { return states_region_[s].niepsilons; }
  size_t NumOutputEpsilons(StateId s) const { return states_region_[s].noepsilons; }
  const A* FirstArc(StateId s) const { return arcs_region_.begin() + states_region_[s].pos; }

  void InitArcIterator(StateId s, ArcIteratorData<A>* data) const {
    data->arcs = FirstArc(s);
    data->narcs = NumArcs(s);
  }

 private:
  // Each region holds its records and their count: the number of arcs of the whole transducer is
  // arcs_region_.size(), kept in no field of its own.
  FlatArray<ConstState<Weight>> states_region_;
  FlatArray<A> arcs_region_;
  StateId start_ = kNoStateId;
};

template <class A>
class ConstFst final : public ImplToExpandedFst<ConstFstImpl<A>> {
  using Impl = ConstFstImpl<A>;
  using Base = ImplToExpandedFst<Impl>;

 public:
  ConstFst() : Base(std::make_shared<Impl>()) {}
  // Copies any transducer, keeping the order of its arcs.
  explicit ConstFst(const Fst<A>& fst) : Base(std::make_shared<Impl>(fst)) {}
  explicit ConstFst(std::shared_ptr<Impl> impl) : Base(std::move(impl)) {}

  std::unique_ptr<Fst<A>> Copy(bool /*safe*/ = false) const override {
    return std::make_unique<ConstFst>(*this);
  }

  static std::unique_ptr<ConstFst> Read(std::istream& stream, const FstReadOptions& options) {
    std::shared_ptr<Impl> impl = Impl::Read(stream, options);
    return impl ? std::make_unique<ConstFst>(std::move(impl)) : nullptr;
  }

  using Base::Write;
  bool Write(std::ostream& stream, const FstWriteOptions& options) const override {
    return this->impl().Write(stream, options, this->Properties(kCopyProperties, true) | kExpanded);
  }
};

using StdConstFst = ConstFst<StdArc>;

template <class A>
class ArcIterator<ConstFst<A>> : public ArcArrayIterator<A> {
 public:
  ArcIterator(const ConstFst<A>& fst, StateId s)
      : ArcArrayIterator<A>(fst.impl().FirstArc(s), fst.impl().NumArcs(s)) {}
};

extern template class ConstFstImpl<StdArc>;
extern template class ConstFstImpl<LogArc>;
extern template class ConstFstImpl<Log64Arc>;

}  // namespace nlp_fst
