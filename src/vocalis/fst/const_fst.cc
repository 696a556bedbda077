#include "vocalis/fst/const_fst.h"

#include "vocalis/fst/io/registry.h"

namespace nlp_fst {

template <class A>
ConstFstImpl<A>::ConstFstImpl(const Fst<A>& fst) : ConstFstImpl() {
  CopySymbolsFrom(fst);
  start_ = fst.Start();
  size_t num_states = 0;
  size_t num_arcs = 0;
  for (const StateId s : States(fst)) {
    ++num_states;
    num_arcs += fst.NumArcs(s);
  }
  states_region_ = FlatArray<ConstState<Weight>>(num_states);
  arcs_region_ = FlatArray<A>(num_arcs);

  uint32_t position = 0;
  for (StateId s = 0; s < NumStates(); ++s) {
    ConstState<Weight>& state = states_region_.mutable_data()[s];
    state.final_weight = fst.Final(s);
    state.pos = position;
    for (const A& arc : Arcs(fst, s)) {
      ++state.narcs;
      state.niepsilons += arc.ilabel == kEpsilon;
      state.noepsilons += arc.olabel == kEpsilon;
      // Field by field, so that padding goes to the file as zeros.
      A& stored = arcs_region_.mutable_data()[position++];
      stored.ilabel = arc.ilabel;
      stored.olabel = arc.olabel;
      stored.weight = arc.weight;
      stored.nextstate = arc.nextstate;
    }
  }
  SetProperties(ImmutableCopyProperties(fst) | kExpanded);
}

// The records of a file are checked as they are read, while they are still in the cache: on a
// large grammar that is the only pass over the data. The loops have no branches. Only what would
// make a query read outside the two arrays is refused: a state's arcs beyond the arc array, and an
// arc to a state beyond the state array. The epsilon counts are taken as they stand.
template <class A>
std::shared_ptr<ConstFstImpl<A>> ConstFstImpl<A>::Read(std::istream& stream,
                                                       const FstReadOptions& options) {
  constexpr std::string_view kReader = "ConstFst::Read";
  auto impl = std::make_shared<ConstFstImpl>();
  const auto header = impl->ReadFlatHeader(stream, options, A::Type());
  if (!header) return nullptr;
  if (!header->HasValidCounts()) {
    LOG(ERROR) << kReader << ": Read failed: " << options.source;
    return nullptr;
  }
  const auto num_states = static_cast<uint32_t>(header->numstates);
  const auto num_arcs = static_cast<uint32_t>(header->numarcs);
  const auto hold_their_arcs = [num_arcs](const ConstState<Weight>* states, size_t size) {
    bool bad = false;
    for (size_t i = 0; i < size; ++i) bad |= uint64_t{states[i].pos} + states[i].narcs > num_arcs;
    return !bad;
  };
  const auto lead_to_states = [num_states](const A* arcs, size_t size) {
    bool bad = false;
    for (size_t i = 0; i < size; ++i) bad |= static_cast<uint32_t>(arcs[i].nextstate) >= num_states;
    return !bad;
  };
  impl->start_ = static_cast<StateId>(header->start);
  if (!impl->states_region_.Read(stream, options, *header, num_states, kReader, hold_their_arcs) ||
      !impl->arcs_region_.Read(stream, options, *header, num_arcs, kReader, lead_to_states)) {
    return nullptr;
  }
  return impl;
}

template <class A>
bool ConstFstImpl<A>::Write(std::ostream& stream, const FstWriteOptions& options,
                            uint64_t properties) const {
  FstHeader header = MakeHeader(A::Type(), FlatFileVersion(options));
  header.properties = properties;
  header.start = start_;
  header.numstates = states_region_.size();
  header.numarcs = arcs_region_.size();
  WriteHeader(stream, options, header);
  if (options.align && !AlignOutput(stream)) {
    LOG(ERROR) << "Could not align file during write after header";
    return false;
  }
  states_region_.Write(stream);
  if (options.align && !AlignOutput(stream)) {
    LOG(ERROR) << "Could not align file during write after writing states";
  }
  arcs_region_.Write(stream);
  if (stream.flush()) return true;
  LOG(ERROR) << "ConstFst::WriteFst: write failed: " << options.source;
  return false;
}

template class ConstFstImpl<StdArc>;
template class ConstFstImpl<LogArc>;
template class ConstFstImpl<Log64Arc>;

const FstRegisterer<ConstFst<StdArc>, ConstFst<LogArc>, ConstFst<Log64Arc>> kConstTypes;

}  // namespace nlp_fst
