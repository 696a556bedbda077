#include "vocalis/fst/vector_fst.h"

#include <algorithm>
#include <limits>

#include "vocalis/fst/io/registry.h"

namespace nlp_fst {
namespace {

// A count from a file reserves at most this many items; the rest must first prove to be there.
constexpr int64_t kMaxReserve = 1 << 16;

template <class A>
bool ReadArcs(std::istream& stream, ArcList<A>* arcs) {
  int64_t count = 0;
  if (!ReadCount(stream, &count)) return false;
  arcs->Reserve(std::min(count, kMaxReserve));
  for (A arc; count > 0; --count) {
    if (!ReadValue(stream, &arc.ilabel) || !ReadValue(stream, &arc.olabel) ||
        !arc.weight.Read(stream) || !ReadValue(stream, &arc.nextstate)) {
      return false;
    }
    arcs->Append(arc);
  }
  return true;
}

std::nullptr_t ReadFailed(const std::string& source) {
  LOG(ERROR) << "VectorFst::Read: Read failed: " << source;
  return nullptr;
}

}  // namespace

// A `count` of -1 means all up to the end of the stream.
template <class A>
bool VectorFstImpl<A>::ReadStates(std::istream& stream, int64_t count, const std::string& source) {
  ReserveStates(std::clamp<int64_t>(count, 0, kMaxReserve));
  while (NumStates() != count) {
    Weight final_weight;
    if (!final_weight.Read(stream)) {
      // Without a count the stream's end ends the states, but only between two of them: a final
      // weight cut short is a truncated file, not a complete one.
      if (count == -1 && stream.gcount() == 0) return true;
      LOG(ERROR) << "VectorFst::Read: Unexpected end of file: " << source;
      return false;
    }
    VectorState<A>& state = states_.emplace_back();
    state.final_weight = final_weight;
    if (!ReadArcs(stream, &state.arcs)) {
      ReadFailed(source);
      return false;
    }
  }
  return true;
}

template <class A>
std::shared_ptr<VectorFstImpl<A>> VectorFstImpl<A>::Read(std::istream& stream,
                                                         const FstReadOptions& options) {
  auto impl = std::make_shared<VectorFstImpl>();
  const auto header = impl->ReadHeader(stream, options, A::Type(), kMinFileVersion);
  if (!header) return nullptr;
  const auto fits = [](int64_t n) { return n >= -1 && n < std::numeric_limits<StateId>::max(); };
  if (!fits(header->start) || !fits(header->numstates)) return ReadFailed(options.source);
  impl->start_ = static_cast<StateId>(header->start);
  return impl->ReadStates(stream, header->numstates, options.source) ? impl : nullptr;
}

template <class A>
std::unique_ptr<VectorFst<A>> VectorFst<A>::Read(std::istream& stream,
                                                 const FstReadOptions& options) {
  std::shared_ptr<Impl> impl = Impl::Read(stream, options);
  if (!impl) return nullptr;
  if (!impl->LeadsOnlyBelow(impl->NumStates())) return ReadFailed(options.source);
  return std::make_unique<VectorFst>(std::move(impl));
}

template class VectorFstImpl<StdArc>;
template class VectorFstImpl<LogArc>;
template class VectorFstImpl<Log64Arc>;
template class VectorFst<StdArc>;
template class VectorFst<LogArc>;
template class VectorFst<Log64Arc>;

const FstRegisterer<VectorFst<StdArc>, VectorFst<LogArc>, VectorFst<Log64Arc>> kVectorTypes;

}  // namespace nlp_fst
