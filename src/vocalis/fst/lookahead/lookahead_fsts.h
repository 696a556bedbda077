// The look-ahead transducer types over a ConstFst: "arc_lookahead", which looks one arc ahead,
// and "ilabel_lookahead" and "olabel_lookahead", which look ahead by label reachability on their
// input or output side and store that side renumbered. For StdArc and LogArc.
#pragma once

#include "vocalis/fst/const_fst.h"
#include "vocalis/fst/lookahead/add_on.h"
#include "vocalis/fst/lookahead/label_lookahead_relabeler.h"
#include "vocalis/fst/lookahead/lookahead_matchers.h"

namespace nlp_fst {

// The type names, each part of its transducer class.
inline constexpr char arc_lookahead_fst_type[] = "arc_lookahead";
inline constexpr char ilabel_lookahead_fst_type[] = "ilabel_lookahead";
inline constexpr char olabel_lookahead_fst_type[] = "olabel_lookahead";

struct ArcLookAheadName {
  static std::string Type() { return arc_lookahead_fst_type; }
};
struct InputLabelLookAheadName {
  static std::string Type() { return ilabel_lookahead_fst_type; }
};
struct OutputLabelLookAheadName {
  static std::string Type() { return olabel_lookahead_fst_type; }
};

template <class A>
using ArcLookAheadFst =
    MatcherFst<ConstFst<A>, ArcLookAheadMatcher<SortedMatcher<ConstFst<A>>>, ArcLookAheadName>;

template <class A, uint32_t kFlags>
using ConstLabelLookAheadMatcher =
    LabelLookAheadMatcher<SortedMatcher<ConstFst<A>>, kFlags, FastLogAccumulator<A>,
                          LabelReachable<A, FastLogAccumulator<A>, LabelReachableData>>;

template <class A>
using InputLabelLookAheadFst =
    MatcherFst<ConstFst<A>, ConstLabelLookAheadMatcher<A, kInputLookAheadFlags>,
               InputLabelLookAheadName, LabelLookAheadRelabeler<A>>;

template <class A>
using OutputLabelLookAheadFst =
    MatcherFst<ConstFst<A>, ConstLabelLookAheadMatcher<A, kOutputLookAheadFlags>,
               OutputLabelLookAheadName, LabelLookAheadRelabeler<A>>;

using StdArcLookAheadFst = ArcLookAheadFst<StdArc>;
using StdILabelLookAheadFst = InputLabelLookAheadFst<StdArc>;
using StdOLabelLookAheadFst = OutputLabelLookAheadFst<StdArc>;

}  // namespace nlp_fst
