// EditFst makes an immutable transducer editable without copying it: a state is copied aside when
// its arcs are first edited, and the others are served by the wrapped transducer. It cannot delete
// a chosen set of states. For StdArc, LogArc and Log64Arc.
//
// Its file body is the wrapped transducer as a file of its own type, then the EditFstData.
#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vocalis/fst/vector_fst.h"

namespace nlp_fst {

// The edits, stored in the order of the members. A map is an int64 count and its pairs.
template <class A>
struct EditFstData {
  // False after a line that names the source, or after the edits' own reader has logged.
  bool Read(std::istream& stream, const FstReadOptions& options);
  void Write(std::ostream& stream, const FstWriteOptions& options) const;
  // Whether every state id is in range, for edits to a transducer of `num_wrapped` states.
  bool Fits(StateId num_wrapped) const;

  // The edited and added states. Its start and next states are ids of the EditFst, not its own.
  VectorFst<A> edits;
  std::unordered_map<StateId, StateId> id_map;  // From ids of the EditFst to ids of `edits`.
  std::unordered_map<StateId, typename A::Weight> final_weights;  // Of states not in `id_map`.
  StateId num_new_states = 0;
};

template <class A>
class EditFstImpl : public FstImpl {
 public:
  using Arc = A;
  using Weight = typename A::Weight;

  EditFstImpl() : EditFstImpl(VectorFst<A>()) {}
  // A delayed transducer is expanded first.
  explicit EditFstImpl(const Fst<A>& fst);
  // Wraps a safe copy, and shares the edits until either side makes another.
  EditFstImpl(const EditFstImpl& other);

  static std::shared_ptr<EditFstImpl> Read(std::istream& stream, const FstReadOptions& options);
  bool Write(std::ostream& stream, const FstWriteOptions& options) const;

  StateId Start() const;
  StateId NumStates() const { return wrapped_->NumStates() + data_->num_new_states; }
  Weight Final(StateId s) const;
  size_t NumArcs(StateId s) const { return Ask(s, &Fst<A>::NumArcs); }
  size_t NumInputEpsilons(StateId s) const { return Ask(s, &Fst<A>::NumInputEpsilons); }
  size_t NumOutputEpsilons(StateId s) const { return Ask(s, &Fst<A>::NumOutputEpsilons); }
  void InitArcIterator(StateId s, ArcIteratorData<A>* data) const {
    Ask(s, &Fst<A>::InitArcIterator, data);
  }

  void SetStart(StateId s) { DetachData().edits.SetStart(s); }
  void SetFinal(StateId s, Weight weight);
  StateId AddState();
  const A* LastArc(StateId s);
  void AddArc(StateId s, const A& arc);
  void DeleteArcs(StateId s, size_t n);
  void DeleteStates();
  void DeleteStates(const std::vector<StateId>& states);
  void ReserveStates(size_t /*n*/) {}
  void ReserveArcs(StateId /*s*/, size_t /*n*/) {}
  std::unique_ptr<MutableArcIteratorBase<A>> InitMutableArcIterator(StateId s);

 private:
  // Puts `query` to whichever transducer holds the arcs of `s`.
  template <class Query, class... Args>
  auto Ask(StateId s, Query query, Args... args) const {
    const auto edited = data_->id_map.find(s);
    if (edited == data_->id_map.end()) return ((*wrapped_).*query)(s, args...);
    return (data_->edits.*query)(edited->second, args...);
  }

  // The wrapped transducer's properties and symbol tables become this one's.
  void AdoptWrappedProperties();
  EditFstData<A>& DetachData();
  // The id of `s` in the edits, where it is copied if need be.
  StateId EditableStateId(StateId s);

  std::unique_ptr<const ExpandedFst<A>> wrapped_;
  std::shared_ptr<EditFstData<A>> data_ = std::make_shared<EditFstData<A>>();
};

template <class A>
class EditFst final : public ImplToMutableFst<EditFstImpl<A>> {
  using Impl = EditFstImpl<A>;
  using Base = ImplToMutableFst<Impl>;

 public:
  EditFst() : Base(std::make_shared<Impl>()) {}
  explicit EditFst(const Fst<A>& fst) : Base(std::make_shared<Impl>(fst)) {}
  explicit EditFst(std::shared_ptr<Impl> impl) : Base(std::move(impl)) {}

  EditFst& operator=(const Fst<A>& fst) {
    this->Assign(fst);
    return *this;
  }

  std::unique_ptr<Fst<A>> Copy(bool safe = false) const override {
    return std::make_unique<EditFst>(safe ? std::make_shared<Impl>(this->impl()) : this->impl_);
  }

  static std::unique_ptr<EditFst> Read(std::istream& stream, const FstReadOptions& options) {
    std::shared_ptr<Impl> impl = Impl::Read(stream, options);
    return impl ? std::make_unique<EditFst>(std::move(impl)) : nullptr;
  }

  using Base::Write;
  bool Write(std::ostream& stream, const FstWriteOptions& options) const override {
    return this->impl().Write(stream, options);
  }
};

extern template class EditFstImpl<StdArc>;
extern template class EditFstImpl<LogArc>;
extern template class EditFstImpl<Log64Arc>;

}  // namespace nlp_fst
