// VectorFst, the general mutable transducer: a growable array of arcs for each state.
//
// Its file body holds, for each state, the final weight, an int64 number of arcs, and for each arc
// the input label, output label, weight and next state.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "vocalis/fst/arc_list.h"
#include "vocalis/fst/block_vector.h"
#include "vocalis/fst/fst_impl.h"

namespace nlp_fst {

template <class A>
struct VectorState {
  typename A::Weight final_weight = A::Weight::Zero();
  ArcList<A> arcs;
};

// Replaces arcs of one state, and keeps true the property words that describe them.
template <class A>
class VectorArcEditor final : public MutableArcIteratorBase<A> {
 public:
  // `overlay`, if given, is the transducer whose edits `owner` stores.
  VectorArcEditor(ArcList<A>* arcs, FstImpl* owner, FstImpl* overlay)
      : arcs_(*arcs), described_by_{owner, overlay} {}

  bool Done() const override { return position_ >= arcs_.size(); }
  const A& Value() const override { return arcs_[position_]; }
  void Next() override { ++position_; }
  size_t Position() const override { return position_; }
  void Seek(size_t position) override { position_ = position; }

  void SetValue(const A& arc) override {
    for (FstImpl* impl : described_by_) {
      if (impl) impl->SetProperties(SetArcProperties(impl->StoredProperties(), Value(), arc));
    }
    arcs_.Replace(position_, arc);
  }

 private:
  ArcList<A>& arcs_;
  FstImpl* const described_by_[2];
  size_t position_ = 0;
};

// The states and the start of a vector transducer; nothing else builds on a base of them, so they
// live in this one class.
template <class A>
class VectorFstImpl : public FstImpl {
 public:
  using Arc = A;
  using Weight = typename A::Weight;

  static constexpr int32_t kMinFileVersion = 1;
  static constexpr int32_t kFileVersion = 2;

  VectorFstImpl() : FstImpl("vector", kNullProperties | kExpanded | kMutable) {}

  explicit VectorFstImpl(const Fst<A>& fst) : VectorFstImpl() {
    CopySymbolsFrom(fst);
    start_ = fst.Start();
    if (fst.Properties(kExpanded, false)) ReserveStates(CountStates(fst));
    for (const StateId s : States(fst)) {
      VectorState<A>& state = states_.emplace_back();
      state.final_weight = fst.Final(s);
      state.arcs.Reserve(fst.NumArcs(s));
      for (const A& arc : Arcs(fst, s)) state.arcs.Append(arc);
    }
    SetProperties(fst.Properties(kCopyProperties, false) | kExpanded | kMutable);
  }

  // Leaves it to the caller to check the state ids, with LeadsOnlyBelow.
  static std::shared_ptr<VectorFstImpl> Read(std::istream& stream, const FstReadOptions& options);

  // Whether the start, if any, and every next state is one of `num_states` states.
  bool LeadsOnlyBelow(StateId num_states) const {
    if (start_ < kNoStateId || start_ >= num_states) return false;
    for (size_t s = 0; s < states_.size(); ++s) {
      for (const A& arc : states_[s].arcs) {
        if (arc.nextstate < 0 || arc.nextstate >= num_states) return false;
      }
    }
    return true;
  }

  StateId Start() const { return start_; }
  StateId NumStates() const { return static_cast<StateId>(states_.size()); }
  Weight Final(StateId s) const { return states_[s].final_weight; }
  const ArcList<A>& ArcsOf(StateId s) const { return states_[s].arcs; }
  size_t NumArcs(StateId s) const { return ArcsOf(s).size(); }
  size_t NumInputEpsilons(StateId s) const { return ArcsOf(s).niepsilons(); }
  size_t NumOutputEpsilons(StateId s) const { return ArcsOf(s).noepsilons(); }
  const A* LastArc(StateId s) const { return NumArcs(s) ? &ArcsOf(s)[NumArcs(s) - 1] : nullptr; }

  void InitArcIterator(StateId s, ArcIteratorData<A>* data) const {
    data->arcs = ArcsOf(s).begin();
    data->narcs = NumArcs(s);
  }

  void SetStart(StateId s) { start_ = s; }
  void SetFinal(StateId s, Weight weight) { states_[s].final_weight = std::move(weight); }
  void AddArc(StateId s, const A& arc) { states_[s].arcs.Append(arc); }
  void DeleteArcs(StateId s, size_t n) { states_[s].arcs.DeleteLast(n); }
  void ReserveStates(size_t n) { states_.reserve(n); }
  void ReserveArcs(StateId s, size_t n) { states_[s].arcs.Reserve(n); }

  StateId AddState() {
    states_.emplace_back();
    return NumStates() - 1;
  }

  void DeleteStates() {
    states_.clear();
    start_ = kNoStateId;
  }

  void DeleteStates(const std::vector<StateId>& doomed) {
    std::vector<StateId> new_ids(states_.size(), 0);
    for (const StateId s : doomed) new_ids[s] = kNoStateId;
    StateId kept = 0;
    for (StateId s = 0; s < NumStates(); ++s) {
      if (new_ids[s] == kNoStateId) continue;
      if (s != kept) states_[kept] = std::move(states_[s]);
      new_ids[s] = kept++;
    }
    states_.resize(kept);
    for (size_t s = 0; s < states_.size(); ++s) states_[s].arcs.Renumber(new_ids);
    if (start_ != kNoStateId) start_ = new_ids[start_];
    SetProperties(DeleteStatesProperties(StoredProperties()));
  }

  std::unique_ptr<MutableArcIteratorBase<A>> InitMutableArcIterator(StateId s,
                                                                    FstImpl* overlay = nullptr) {
    return std::make_unique<VectorArcEditor<A>>(&states_[s].arcs, this, overlay);
  }

 private:
  bool ReadStates(std::istream& stream, int64_t count, const std::string& source);

  // In blocks of 256 records, which never move as states are added, so arc iterators survive
  // AddState even where a state's one arc lives in its record. A composition may make millions of
  // states, and blocks grow without copying.
  BlockVector<VectorState<A>, 8> states_;
  StateId start_ = kNoStateId;
};

template <class A>
class VectorFst final : public ImplToMutableFst<VectorFstImpl<A>> {
  using Impl = VectorFstImpl<A>;
  using Base = ImplToMutableFst<Impl>;

 public:
  VectorFst() : Base(std::make_shared<Impl>()) {}
  // Copies any transducer; a delayed one is expanded.
  explicit VectorFst(const Fst<A>& fst) : Base(std::make_shared<Impl>(fst)) {}
  explicit VectorFst(std::shared_ptr<Impl> impl) : Base(std::move(impl)) {}

  VectorFst& operator=(const Fst<A>& fst) {
    MutableFst<A>::operator=(fst);
    return *this;
  }

  std::unique_ptr<Fst<A>> Copy(bool /*safe*/ = false) const override {
    return std::make_unique<VectorFst>(*this);
  }

  // For StdArc, LogArc and Log64Arc.
  static std::unique_ptr<VectorFst> Read(std::istream& stream, const FstReadOptions& options);

  using Base::Write;
  bool Write(std::ostream& stream, const FstWriteOptions& options) const override {
    return WriteFst(*this, stream, options);
  }

  // Writes any transducer as a "vector" file.
  static bool WriteFst(const Fst<A>& fst, std::ostream& stream, const FstWriteOptions& options);

  // For EditFst: a mutable arc iterator that also keeps the property word of `overlay`.
  std::unique_ptr<MutableArcIteratorBase<A>> InitOverlayArcIterator(StateId s, FstImpl* overlay) {
    return this->DetachImpl().InitMutableArcIterator(s, overlay);
  }
};

using StdVectorFst = VectorFst<StdArc>;

template <class A>
class ArcIterator<VectorFst<A>> : public ArcArrayIterator<A> {
 public:
  ArcIterator(const VectorFst<A>& fst, StateId s)
      : ArcArrayIterator<A>(fst.impl().ArcsOf(s).begin(), fst.impl().NumArcs(s)) {}
};

template <class A>
bool VectorFst<A>::WriteFst(const Fst<A>& fst, std::ostream& stream,
                            const FstWriteOptions& options) {
  FstHeader header = Impl().MakeHeader(A::Type(), Impl::kFileVersion);
  header.properties = fst.Properties(kCopyProperties, false) | kExpanded | kMutable;
  header.start = fst.Start();
  // The state count goes into the header before the body, so the file is written in one pass:
  // an expanded transducer knows it already, a stream that is asked to be written straight
  // through cannot go back, and a stream that reports its position gets the count first too.
  // Only a delayed transducer on a stream that can neither report its position nor be asked to
  // go straight through would be left with a header to mend afterwards, and such a stream
  // cannot be sought back to the header, so the write would fail: it gets the count first as
  // well, and every header is right the first time.
  header.numstates = CountStates(fst);
  WriteFstHeader(stream, options, header, fst.InputSymbols(), fst.OutputSymbols());

  int64_t num_written = 0;
  for (const StateId s : States(fst)) {
    fst.Final(s).Write(stream);
    WriteValue(stream, static_cast<int64_t>(fst.NumArcs(s)));
    for (const A& arc : Arcs(fst, s)) {
      WriteValue(stream, arc.ilabel);
      WriteValue(stream, arc.olabel);
      arc.weight.Write(stream);
      WriteValue(stream, arc.nextstate);
    }
    ++num_written;
  }
  if (!stream.flush()) {
    LOG(ERROR) << "VectorFst::Write: Write failed: " << options.source;
    return false;
  }
  if (num_written == header.numstates) return true;
  LOG(ERROR) << "Inconsistent number of states observed during write";
  return false;
}

extern template class VectorFstImpl<StdArc>;
extern template class VectorFstImpl<LogArc>;
extern template class VectorFstImpl<Log64Arc>;
extern template class VectorFst<StdArc>;
extern template class VectorFst<LogArc>;
extern template class VectorFst<Log64Arc>;

}  // namespace nlp_fst
