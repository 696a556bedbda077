// The plain store of a CompactFst: the elements of all states in one array, and, unless every
// state owns the same number, an index of where each state begins. A final state's first element
// is its final weight. In a file the index comes first; the counts are those of the header.
//
// Any class with these public members can be the store of a CompactFst.
#pragma once

#include <limits>
#include <memory>
#include <string>

#include "vocalis/fst/compact/compactors.h"
#include "vocalis/fst/io/flat_array.h"

namespace nlp_fst {

// `Unsigned` is the type of a position in the element array.
template <class Element, class Unsigned>
class DefaultCompactStore {
 public:
  // Reads elements for one iterator. A packed store keeps its decoders here.
  class Cursor {
   public:
    explicit Cursor(const DefaultCompactStore& store) : elements_(store.compacts_.begin()) {}
    const Element& Compacts(size_t i) { return elements_[i]; }

   private:
    const Element* elements_;
  };

  // If `fst` does not fit the compactor or the width of a position, the store is left without
  // states and in Error(). Keeping the states that were counted would leave them without elements:
  // whatever walks the states of a transducer in error (its state iterator) would read elements
  // that were never stored.
  template <class A, class Compactor>
  DefaultCompactStore(const Fst<A>& fst, const Compactor& compactor)
      : fixed_size_(Compactor::Size()) {
    if (Build(fst, compactor)) return;
    FST_ERROR() << "DefaultCompactStore: Compactor incompatible with Fst";
    *this = DefaultCompactStore(fixed_size_);
    Allocate(0);
    error_ = true;
  }

  // The header has valid counts. Logs and returns null on failure; what the index and the elements
  // hold is for the CompactFst to check.
  template <class Compactor>
  static std::unique_ptr<DefaultCompactStore> Read(std::istream& stream,
                                                   const FstReadOptions& options,
                                                   const FstHeader& header, const Compactor&) {
    std::unique_ptr<DefaultCompactStore> store(new DefaultCompactStore(Compactor::Size()));
    return store->ReadArrays(stream, options, header) ? std::move(store) : nullptr;
  }

  bool Write(std::ostream& stream, const FstWriteOptions& options) const {
    const auto write_array = [&](const auto& array) {
      if (options.align && !AlignOutput(stream)) return false;
      array.Write(stream);
      return true;
    };
    if ((HasIndex() && !write_array(states_)) || !write_array(compacts_)) {
      LOG(ERROR) << "DefaultCompactStore::Write: Alignment failed: " << options.source;
      return false;
    }
    if (stream.flush()) return true;
    LOG(ERROR) << "DefaultCompactStore::Write: Write failed: " << options.source;
    return false;
  }

  static std::string Type() { return "compact"; }
  bool Error() const { return error_; }
  StateId Start() const { return start_; }
  StateId NumStates() const { return nstates_; }
  size_t NumArcs() const { return narcs_; }
  size_t NumCompacts() const { return compacts_.size(); }

  // The position of the first element of `s`. States(NumStates()) is NumCompacts().
  uint64_t States(StateId s) const {
    return HasIndex() ? states_[s] : static_cast<uint64_t>(s) * fixed_size_;
  }
  const Element& Compacts(size_t i) const { return compacts_[i]; }

 private:
  explicit DefaultCompactStore(int fixed_size) : fixed_size_(fixed_size) {}

  bool HasIndex() const { return fixed_size_ == kVariableSize; }

  // The index also holds the position after the last element.
  bool PositionsFit(uint64_t ncompacts) const {
    const uint64_t highest = HasIndex() || ncompacts == 0 ? ncompacts : ncompacts - 1;
    return highest <= std::numeric_limits<Unsigned>::max() &&
           ncompacts <= std::numeric_limits<uint32_t>::max();
  }

  void Allocate(size_t ncompacts) {
    if (HasIndex()) states_ = FlatArray<Unsigned>(static_cast<size_t>(nstates_) + 1);
    compacts_ = FlatArray<Element>(ncompacts);
  }

  template <class A, class Compactor>
  bool Build(const Fst<A>& fst, const Compactor& compactor) {
    const auto is_final = [&fst](StateId s) { return fst.Final(s) != A::Weight::Zero(); };
    start_ = fst.Start();
    uint64_t ncompacts = 0;
    for (const StateId s : nlp_fst::States(fst)) {
      const size_t size = fst.NumArcs(s) + is_final(s);
      if (!HasIndex() && size != static_cast<size_t>(fixed_size_)) return false;
      ++nstates_;
      narcs_ += fst.NumArcs(s);
      ncompacts += size;
    }
    if (!PositionsFit(ncompacts)) return false;
    Allocate(ncompacts);

    Element* elements = compacts_.mutable_data();
    size_t position = 0;
    for (StateId s = 0; s < nstates_; ++s) {
      if (is_final(s)) {
        elements[position++] =
            compactor.Compact(s, A(kNoLabel, kNoLabel, fst.Final(s), kNoStateId));
      }
      for (const A& arc : Arcs(fst, s)) {
        if (arc.ilabel == kNoLabel) return false;  // It would read back as a final weight.
        elements[position++] = compactor.Compact(s, arc);
      }
      if (HasIndex()) states_.mutable_data()[s + 1] = static_cast<Unsigned>(position);
    }
    return true;
  }

  bool ReadArrays(std::istream& stream, const FstReadOptions& options, const FstHeader& header) {
    constexpr std::string_view kReader = "DefaultCompactStore::Read";
    start_ = static_cast<StateId>(header.start);
    nstates_ = static_cast<StateId>(header.numstates);
    narcs_ = static_cast<size_t>(header.numarcs);
    if (HasIndex() && !states_.Read(stream, options, header, nstates_ + 1, kReader)) return false;
    const uint64_t ncompacts = States(nstates_);
    // A header may count more states than the index type can place: their positions would wrap
    // and states would read one another's elements, so such a file is refused.
    if (PositionsFit(ncompacts)) return compacts_.Read(stream, options, header, ncompacts, kReader);
    LOG(ERROR) << kReader << ": Read failed: " << options.source;
    return false;
  }

  int fixed_size_;
  FlatArray<Unsigned> states_;
  FlatArray<Element> compacts_;
  StateId start_ = kNoStateId;
  StateId nstates_ = 0;
  size_t narcs_ = 0;
  bool error_ = false;
};

}  // namespace nlp_fst
