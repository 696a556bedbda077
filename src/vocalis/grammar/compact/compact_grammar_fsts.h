// The compact transducer types of grammar rules, for StdArc:
//
//   "compact_low_order_label_densifying_<code>_shrunk_array"   the packed store
//   "compact_low_order_label_densifying_<code>"                the plain store
//   "compact_low_order_1124_shrunk_array", "compact_low_order_1124"   without renumbering
//   "compact_low_order_label_densifying_<code>_shrunk_array_ilabel_lookahead" and "_olabel_..."
//
// for the width codes 1124, 1224, 2124, 2224 and 4424. A look-ahead type stores a rule renumbered
// on the side it looks ahead on, with the reachability data of that side in the narrowest width
// that holds the rule's labels, and hands out label look-ahead matchers.
#pragma once

#include <array>
#include <string>
#include <type_traits>

#include "vocalis/fst/compact/compact_fst.h"
#include "vocalis/fst/const_fst.h"
#include "vocalis/fst/lookahead/lookahead_fsts.h"
#include "vocalis/grammar/compact/label_densifying_compactor.h"
#include "vocalis/grammar/compact/shrunk_array_fst_data.h"

namespace speech {

template <class Compactor>
using PackedCompactFst = nlp_fst::CompactFst<StdArc, Compactor, uint32_t,
                                             ShrunkArrayFstData<typename Compactor::Element>>;

// The compactor serves StdArc only, so `Arc` is always StdArc.
template <class Arc, class I, class O>
using GrammarCompactFst =
    nlp_fst::CompactFst<Arc, LabelDensifyingCompactor<I, O>, uint32_t,
                        ShrunkArrayFstData<typename LabelDensifyingCompactor<I, O>::Element>>;

template <class I, class O>
using PlainGrammarCompactFst = nlp_fst::CompactFst<StdArc, LabelDensifyingCompactor<I, O>>;

using LowOrderCompactFst = PackedCompactFst<LowOrderCompactor<uint8_t, uint8_t>>;
using PlainLowOrderCompactFst = nlp_fst::CompactFst<StdArc, LowOrderCompactor<uint8_t, uint8_t>>;

// Renumbers the looked-at side of a new compact look-ahead rule with its own data. Unlike the
// general look-ahead types it writes no renumbering file, whatever the settings name.
using CompactLabelLookAheadRelabeler = nlp_fst::LabelLookAheadRelabeler<StdArc, false>;

// The two look-ahead type names of a GrammarCompactFst's widths, as static strings: they are
// made at compile time, since the type registry reads them while the library's statics are still
// being built.
template <class F>
struct LookAheadCompactFstHelper;

template <class I, class O>
struct LookAheadCompactFstHelper<GrammarCompactFst<StdArc, I, O>> {
 private:
  static constexpr char kPrefix[] = "compact_low_order_label_densifying_";
  static constexpr char kInputSuffix[] = "_shrunk_array_ilabel_lookahead";
  static constexpr char kOutputSuffix[] = "_shrunk_array_olabel_lookahead";
  // The prefix, the width code (input, output, weight, next-state bytes) and the suffix.
  static constexpr size_t kLength = sizeof kPrefix - 1 + 4 + sizeof kInputSuffix;
  using Text = std::array<char, kLength>;

  static constexpr Text Join(const char* suffix) {
    Text text{};
    size_t n = 0;
    for (const char* c = kPrefix; *c != '\0'; ++c) text[n++] = *c;
    text[n++] = static_cast<char>('0' + sizeof(I));
    text[n++] = static_cast<char>('0' + sizeof(O));
    text[n++] = '2';
    text[n++] = '4';
    for (const char* c = suffix; *c != '\0'; ++c) text[n++] = *c;
    text[n] = '\0';
    return text;
  }
  static constexpr Text kInputName = Join(kInputSuffix);
  static constexpr Text kOutputName = Join(kOutputSuffix);

 public:
  static constexpr const char* ilabel_lookahead_name = kInputName.data();
  static constexpr const char* olabel_lookahead_name = kOutputName.data();
};

// What one look-ahead type is made of: widths I and O, and the side it looks ahead on. The data's
// width is that of the looked-at labels.
template <class I, class O, bool kInputSide>
struct CompactLookAhead {
  using Alpha = std::conditional_t<kInputSide, I, O>;
  using Data = nlp_fst::grm_utils::internal::CompactLabelReachableData<Alpha>;
  using AddOn = nlp_fst::AddOnPair<Data>;
  using Reachable = nlp_fst::LabelReachable<StdArc, nlp_fst::FastLogAccumulator<StdArc>, Data>;
  static constexpr uint32_t kFlags =
      kInputSide ? nlp_fst::kInputLookAheadFlags : nlp_fst::kOutputLookAheadFlags;

  template <class F, uint32_t kMatcherFlags>
  using Matcher = nlp_fst::LabelLookAheadMatcher<nlp_fst::SortedMatcher<F>, kMatcherFlags,
                                                 nlp_fst::FastLogAccumulator<StdArc>, Reachable>;

  using Compact = GrammarCompactFst<StdArc, I, O>;
  struct Name {
    static std::string Type() {
      using Helper = LookAheadCompactFstHelper<Compact>;
      return kInputSide ? Helper::ilabel_lookahead_name : Helper::olabel_lookahead_name;
    }
  };

  // As stored. Matchers that build data of their own keep its renumbering.
  using Fst =
      nlp_fst::MatcherFst<Compact, Matcher<Compact, kFlags | nlp_fst::kLookAheadKeepRelabelData>,
                          Name, CompactLabelLookAheadRelabeler, AddOn>;

  // Expanded into a constant transducer that shares the data; it keeps the stored type's name.
  using ExpandedFst =
      nlp_fst::MatcherFst<nlp_fst::ConstFst<StdArc>, Matcher<nlp_fst::ConstFst<StdArc>, kFlags>,
                          Name, nlp_fst::NullMatcherFstInit, AddOn>;
};

template <class... LookAheads>
struct LookAheadList {};

// The ten look-ahead types, in the order of registration.
using CompactLookAheads = LookAheadList<
    CompactLookAhead<uint8_t, uint8_t, true>, CompactLookAhead<uint8_t, uint8_t, false>,
    CompactLookAhead<uint8_t, uint16_t, true>, CompactLookAhead<uint8_t, uint16_t, false>,
    CompactLookAhead<uint16_t, uint8_t, true>, CompactLookAhead<uint16_t, uint8_t, false>,
    CompactLookAhead<uint16_t, uint16_t, true>, CompactLookAhead<uint16_t, uint16_t, false>,
    CompactLookAhead<uint32_t, uint32_t, true>, CompactLookAhead<uint32_t, uint32_t, false>>;

}  // namespace speech

namespace nlp_fst::grm_utils {

// Replaces a rule of a compact look-ahead type by the same rule over a ConstFst, which decodes
// nothing when matched; it shares the rule's reachability data and keeps its type name. Null for
// a transducer of any other type.
std::unique_ptr<nlp_fst::StdFst> ConvertToAlterMatcherFst(const nlp_fst::StdFst& fst);

// Whether `fst` is already such a converted rule.
bool IsAlterMatcherFst(const nlp_fst::StdFst& fst);

// Renumbers `fst` for composition with the look-ahead rule `rule`: its output labels if the rule
// looks ahead on its input, else its input labels. False, with `fst` untouched, if `rule` is of
// no compact look-ahead type, or carries no reachability data (a file without its add-on).
bool RelabelForLookAhead(const nlp_fst::StdFst& rule, nlp_fst::StdMutableFst* fst);

}  // namespace nlp_fst::grm_utils
