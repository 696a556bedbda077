// Encoding turns a weighted transducer into an unweighted acceptor, for the algorithms that take
// nothing else: each distinct combination of labels and weight becomes one new label, its code.
// Decoding turns the result back.
#pragma once

#include <memory>
#include <vector>

#include "vocalis/fst/algorithms/arc_map.h"
#include "vocalis/fst/algorithms/connect.h"
#include "vocalis/fst/algorithms/state_table.h"

namespace nlp_fst {

// What goes into a code besides the input label.
inline constexpr uint32_t kEncodeLabels = 1;   // The output label.
inline constexpr uint32_t kEncodeWeights = 2;  // The weight.
// Set in a table's flags while it holds a copy of the encoded transducer's symbol tables.
inline constexpr uint32_t kEncodeHasInputSymbols = 4;
inline constexpr uint32_t kEncodeHasOutputSymbols = 8;

enum EncodeType { kEncode = 1, kDecode = 2 };

template <class W>
struct EncodeTuple {
  // The hash only spreads the tuples over the table's buckets: codes follow the order in which
  // tuples are first met, so any hash of the fields hands out the same codes. The fields that the
  // flags leave out hold 0 and One, and add the same to every tuple.
  uint32_t Hash() const { return CombineHashes(CombineHashes(ilabel, olabel), weight.Hash()); }
  bool operator==(const EncodeTuple& other) const {
    return ilabel == other.ilabel && olabel == other.olabel && weight == other.weight &&
           is_final == other.is_final;
  }

  Label ilabel;
  Label olabel;
  W weight;
  // A final weight gets another code than an epsilon arc of the same weight, or a deterministic
  // state that has both would not stay so.
  bool is_final;
};

// Codes are 1, 2, 3, ... in order of first use.
template <class W>
class EncodeTable {
 public:
  explicit EncodeTable(uint32_t flags) : flags_(flags) {}

  // Those the encoding was made with, and which symbol tables are kept.
  uint32_t Flags() const { return flags_; }

  // Keeps copies of the symbol tables of the transducer being encoded, and notes which it had.
  void KeepSymbols(const SymbolTable* input, const SymbolTable* output) {
    isymbols = input ? input->Copy() : nullptr;
    osymbols = output ? output->Copy() : nullptr;
    flags_ &= ~(kEncodeHasInputSymbols | kEncodeHasOutputSymbols);
    if (input) flags_ |= kEncodeHasInputSymbols;
    if (output) flags_ |= kEncodeHasOutputSymbols;
  }

  Label Encode(EncodeTuple<W> tuple) { return tuples_.FindState(std::move(tuple)) + 1; }

  // Logs and returns null for a code that was never handed out.
  const EncodeTuple<W>* Decode(Label code) const {
    if (code >= 1 && code <= Size()) return &tuples_[code - 1];
    LOG(ERROR) << "EncodeTable::Decode: Unknown decode key: " << code;
    return nullptr;
  }

  Label Size() const { return tuples_.Size(); }

  // Those of the encoded transducer, kept for decoding.
  std::unique_ptr<SymbolTable> isymbols;
  std::unique_ptr<SymbolTable> osymbols;

 private:
  uint32_t flags_;
  CompactHashStateTable<EncodeTuple<W>> tuples_;
};

template <class A>
class EncodeMapper {
 public:
  using FromArc = A;
  using ToArc = A;
  using Weight = typename A::Weight;
  static constexpr bool kKeepsInputSymbols = false;
  static constexpr bool kKeepsOutputSymbols = false;

  EncodeMapper(uint32_t flags, EncodeType type)
      : with_labels_(flags & kEncodeLabels),
        with_weights_(flags & kEncodeWeights),
        type_(type),
        table_(std::make_shared<EncodeTable<Weight>>(flags & (kEncodeLabels | kEncodeWeights))) {}

  // Shares the table of `other`.
  EncodeMapper(const EncodeMapper& other, EncodeType type) : EncodeMapper(other) { type_ = type; }

  A operator()(const A& arc) { return type_ == kEncode ? EncodeArc(arc) : DecodeArc(arc); }

  MapFinalAction FinalAction() const {
    return type_ == kEncode && with_weights_ ? kRequireSuperfinal : kNoSuperfinal;
  }

  uint64_t Properties(uint64_t props) const {
    constexpr uint64_t kShape =
        kBinaryProperties | PropertyPairs(kCyclic | kInitialCyclic | kCoAccessible);
    // Adding the superfinal state keeps these, and ignoring it keeps their opposites.
    constexpr uint64_t kIrregular = kNonODeterministic | kOEpsilons | kNotOLabelSorted |
                                    kNotTopSorted | kNotAccessible | kNotString;
    if (with_labels_) props &= ~kLabelProperties;
    if (with_weights_) {
      props &= kShape | (type_ == kEncode ? kIrregular : OppositeProperties(kIrregular));
    }
    return error_ ? props | kError : props;
  }

  EncodeTable<Weight>& table() const { return *table_; }

 private:
  A EncodeArc(A arc) {
    const bool is_final = arc.nextstate == kNoStateId;
    if (is_final && (!with_weights_ || arc.weight == Weight::Zero())) return arc;
    arc.ilabel = table_->Encode({arc.ilabel, with_labels_ ? arc.olabel : kEpsilon,
                                 with_weights_ ? arc.weight : Weight::One(), is_final});
    if (with_labels_) arc.olabel = arc.ilabel;
    if (with_weights_) arc.weight = Weight::One();
    return arc;
  }

  A DecodeArc(A arc) {
    if (arc.nextstate == kNoStateId || arc.ilabel == kEpsilon) return arc;
    if (with_labels_ && arc.ilabel != arc.olabel) {
      Fail("Label-encoded arc has different input and output labels");
    }
    if (with_weights_ && arc.weight != Weight::One()) {
      Fail("Weight-encoded arc has non-trivial weight");
    }
    const EncodeTuple<Weight>* tuple = table_->Decode(arc.ilabel);
    if (tuple == nullptr) {
      Fail("Decode failed");
      return A(kNoLabel, kNoLabel, Weight::NoWeight(), arc.nextstate);
    }
    arc.ilabel = tuple->ilabel;
    if (with_labels_) arc.olabel = tuple->olabel;
    if (with_weights_) arc.weight = tuple->weight;
    return arc;
  }

  void Fail(const char* reason) {
    FST_ERROR() << "EncodeMapper: " << reason;
    error_ = true;
  }

  bool with_labels_;
  bool with_weights_;
  EncodeType type_;
  std::shared_ptr<EncodeTable<Weight>> table_;
  bool error_ = false;
};

// Folds each epsilon arc into a final state from which nothing goes on into the final weight of the
// state that it leaves, and trims.
template <class A>
void RemoveFinalEpsilons(MutableFst<A>* fst) {
  using Weight = typename A::Weight;
  const std::vector<bool> coaccess = FindComponents(*fst).coaccess;
  std::vector<bool> is_end(fst->NumStates());
  for (StateId s = 0; s < fst->NumStates(); ++s) {
    is_end[s] = fst->Final(s) != Weight::Zero();
    for (const A& arc : Arcs(*fst, s)) {
      if (ValueAt(coaccess, arc.nextstate)) is_end[s] = false;
    }
  }
  for (StateId s = 0; s < fst->NumStates(); ++s) {
    Weight final_weight = fst->Final(s);
    std::vector<A> kept;
    for (const A& arc : Arcs(*fst, s)) {
      if (is_end[arc.nextstate] && EpsilonArcFilter()(arc)) {
        // The arc's weight comes first, as along the path; for the string weights, whose Times
        // does not commute, the other order would put the final output before the arc's.
        final_weight = Plus(Times(arc.weight, fst->Final(arc.nextstate)), final_weight);
      } else {
        kept.push_back(arc);
      }
    }
    if (kept.size() == fst->NumArcs(s)) continue;
    fst->SetFinal(s, final_weight);
    ReplaceArcs(fst, s, kept);
  }
  Connect(fst);
}

// With kEncodeWeights, final weights become arcs into one new final state.
template <class A>
void Encode(MutableFst<A>* fst, EncodeMapper<A>* mapper) {
  mapper->table().KeepSymbols(fst->InputSymbols(), fst->OutputSymbols());
  ArcMap(fst, mapper);
}

// Undoes what `mapper` encoded, and trims.
template <class A>
void Decode(MutableFst<A>* fst, const EncodeMapper<A>& mapper) {
  EncodeMapper<A> decoder(mapper, kDecode);
  ArcMap(fst, &decoder);
  RemoveFinalEpsilons(fst);
  fst->SetInputSymbols(mapper.table().isymbols.get());
  fst->SetOutputSymbols(mapper.table().osymbols.get());
}

}  // namespace nlp_fst
