#include "vocalis/fst/edit_fst.h"

#include <limits>

#include "vocalis/fst/io/registry.h"

namespace nlp_fst {
namespace {

constexpr int32_t kFileVersion = 2;

// Editing a shared EditFst wraps it in another, so files nest. A damaged one must not be able to
// nest until the stack runs out.
constexpr int kMaxNestingDepth = 256;

template <class Value>
bool ReadMap(std::istream& stream, std::unordered_map<StateId, Value>* map) {
  int64_t count = 0;
  ReadCount(stream, &count);
  for (int64_t i = 0; i < count && stream; ++i) {
    StateId key = kNoStateId;
    Value value{};
    ReadValue(stream, &key);
    if constexpr (std::is_same_v<Value, StateId>) {
      ReadValue(stream, &value);
    } else {
      value.Read(stream);
    }
    map->emplace(key, value);
  }
  return !stream.fail();
}

template <class Value>
void WriteMap(std::ostream& stream, const std::unordered_map<StateId, Value>& map) {
  WriteValue(stream, static_cast<int64_t>(map.size()));
  for (const auto& [key, value] : map) {
    WriteValue(stream, key);
    if constexpr (std::is_same_v<Value, StateId>) {
      WriteValue(stream, value);
    } else {
      value.Write(stream);
    }
  }
}

template <class A>
std::unique_ptr<const ExpandedFst<A>> ExpandedCopy(const Fst<A>& fst) {
  if (fst.Properties(kExpanded, false)) return CopyFst(static_cast<const ExpandedFst<A>&>(fst));
  return std::make_unique<VectorFst<A>>(fst);
}

}  // namespace

template <class A>
bool EditFstData<A>::Read(std::istream& stream, const FstReadOptions& options) {
  auto states = VectorFstImpl<A>::Read(stream, options);
  if (!states) return false;  // Its reader has said why.
  edits = VectorFst<A>(std::move(states));
  if (ReadMap(stream, &id_map) && ReadMap(stream, &final_weights) &&
      ReadValue(stream, &num_new_states)) {
    return true;
  }
  LOG(ERROR) << "EditFst::Read: read failed: " << options.source;
  return false;
}

template <class A>
void EditFstData<A>::Write(std::ostream& stream, const FstWriteOptions& options) const {
  edits.Write(stream, options);
  WriteMap(stream, id_map);
  WriteMap(stream, final_weights);
  WriteValue(stream, num_new_states);
  if (!stream) LOG(ERROR) << "EditFstData::Write: Write failed: " << options.source;
}

template <class A>
bool EditFstData<A>::Fits(StateId num_wrapped) const {
  if (num_new_states < 0 || num_new_states >= std::numeric_limits<StateId>::max() - num_wrapped) {
    return false;
  }
  const StateId num_states = num_wrapped + num_new_states;
  StateId num_new_found = 0;
  for (const auto& [s, internal] : id_map) {
    if (s < 0 || s >= num_states || internal < 0 || internal >= edits.NumStates()) return false;
    num_new_found += s >= num_wrapped;
  }
  for (const auto& [s, weight] : final_weights) {
    if (s < 0 || s >= num_wrapped || id_map.count(s) != 0) return false;
  }
  return num_new_found == num_new_states && edits.impl().LeadsOnlyBelow(num_states);
}

template <class A>
EditFstImpl<A>::EditFstImpl(const Fst<A>& fst) : FstImpl("edit"), wrapped_(ExpandedCopy(fst)) {
  // The edits take the wrapped transducer's facts but keep the static bits of a vector. The
  // wrapped one, always expanded, could differ from them only in kMutable, which nothing asks of
  // the edits, and their file states its static bits afresh.
  data_->edits.SetProperties(wrapped_->Properties(kFstProperties, false), kCopyProperties);
  AdoptWrappedProperties();
}

template <class A>
void EditFstImpl<A>::AdoptWrappedProperties() {
  SetProperties(wrapped_->Properties(kCopyProperties, false) | kExpanded | kMutable);
  CopySymbolsFrom(*wrapped_);
}

template <class A>
EditFstImpl<A>::EditFstImpl(const EditFstImpl& other)
    : FstImpl(other), wrapped_(CopyFst(*other.wrapped_, true)), data_(other.data_) {}

template <class A>
StateId EditFstImpl<A>::Start() const {
  const StateId edited = data_->edits.Start();
  return edited != kNoStateId ? edited : wrapped_->Start();
}

template <class A>
typename A::Weight EditFstImpl<A>::Final(StateId s) const {
  const auto found = data_->final_weights.find(s);
  return found != data_->final_weights.end() ? found->second : Ask(s, &Fst<A>::Final);
}

template <class A>
EditFstData<A>& EditFstImpl<A>::DetachData() {
  if (data_.use_count() > 1) data_ = std::make_shared<EditFstData<A>>(*data_);
  return *data_;
}

template <class A>
StateId EditFstImpl<A>::EditableStateId(StateId s) {
  EditFstData<A>& data = DetachData();
  if (const auto found = data.id_map.find(s); found != data.id_map.end()) return found->second;
  const StateId internal = data.edits.AddState();
  for (const A& arc : Arcs(*wrapped_, s)) data.edits.AddArc(internal, arc);
  data.edits.SetFinal(internal, Final(s));
  data.final_weights.erase(s);
  data.id_map[s] = internal;
  return internal;
}

template <class A>
void EditFstImpl<A>::SetFinal(StateId s, Weight weight) {
  EditFstData<A>& data = DetachData();
  if (const auto found = data.id_map.find(s); found != data.id_map.end()) {
    data.edits.SetFinal(found->second, weight);
  } else {
    data.final_weights[s] = weight;
  }
}

template <class A>
StateId EditFstImpl<A>::AddState() {
  EditFstData<A>& data = DetachData();
  const StateId s = NumStates();
  data.id_map[s] = data.edits.AddState();
  ++data.num_new_states;
  return s;
}

template <class A>
const A* EditFstImpl<A>::LastArc(StateId s) {
  const StateId internal = EditableStateId(s);
  return data_->edits.impl().LastArc(internal);
}

template <class A>
void EditFstImpl<A>::AddArc(StateId s, const A& arc) {
  const StateId internal = EditableStateId(s);
  data_->edits.AddArc(internal, arc);
}

template <class A>
void EditFstImpl<A>::DeleteArcs(StateId s, size_t n) {
  const StateId internal = EditableStateId(s);
  data_->edits.DeleteArcs(internal, n);
}

template <class A>
void EditFstImpl<A>::DeleteStates() {
  data_ = std::make_shared<EditFstData<A>>();
  wrapped_ = std::make_unique<VectorFst<A>>();
}

template <class A>
void EditFstImpl<A>::DeleteStates(const std::vector<StateId>& /*states*/) {
  FST_ERROR() << ": EditFstImpl::DeleteStates(const std::vector<StateId>&): "
              << " not implemented";
  SetError();
}

template <class A>
std::unique_ptr<MutableArcIteratorBase<A>> EditFstImpl<A>::InitMutableArcIterator(StateId s) {
  const StateId internal = EditableStateId(s);
  return data_->edits.InitOverlayArcIterator(internal, this);
}

template <class A>
std::shared_ptr<EditFstImpl<A>> EditFstImpl<A>::Read(std::istream& stream,
                                                     const FstReadOptions& options) {
  auto impl = std::make_shared<EditFstImpl>();
  if (!impl->ReadHeader(stream, options, A::Type(), kFileVersion)) return nullptr;
  impl->SetProperties(SetStartProperties(impl->StoredProperties()));
  if (options.nesting_depth < kMaxNestingDepth) {
    const FstReadOptions embedded = options.ForEmbeddedFst();
    const std::unique_ptr<Fst<A>> wrapped = Fst<A>::Read(stream, embedded);
    if (!wrapped) return nullptr;
    impl->wrapped_ = ExpandedCopy(*wrapped);
    // The file holds the symbol tables only once, with the wrapped transducer.
    if (!impl->InputSymbols()) impl->SetInputSymbols(wrapped->InputSymbols());
    if (!impl->OutputSymbols()) impl->SetOutputSymbols(wrapped->OutputSymbols());
    if (!impl->data_->Read(stream, embedded)) return nullptr;
    if (impl->data_->Fits(impl->wrapped_->NumStates())) return impl;
  }
  LOG(ERROR) << "EditFst::Read: read failed: " << options.source;
  return nullptr;
}

template <class A>
bool EditFstImpl<A>::Write(std::ostream& stream, const FstWriteOptions& options) const {
  FstHeader header = MakeHeader(A::Type(), kFileVersion);
  header.start = Start();
  header.numstates = NumStates();
  WriteFstHeader(stream, options, header, nullptr, nullptr);
  FstWriteOptions embedded = options;
  embedded.write_header = true;
  // A wrapped transducer that cannot be written leaves a file without it, which no reader takes:
  // that is a failure even while the stream is fine.
  const bool wrapped_written = wrapped_->Write(stream, embedded);
  data_->Write(stream, embedded);
  if (stream.flush() && wrapped_written) return true;
  LOG(ERROR) << "EditFst::Write: Write failed: " << options.source;
  return false;
}

template class EditFstImpl<StdArc>;
template class EditFstImpl<LogArc>;
template class EditFstImpl<Log64Arc>;

const FstRegisterer<EditFst<StdArc>, EditFst<LogArc>, EditFst<Log64Arc>> kEditTypes;

}  // namespace nlp_fst
