// Renumbering for label look-ahead. A label look-ahead transducer stores its looked-at side in the
// renumbering of its reachability data, so whatever meets it in composition is renumbered alike.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vocalis/fst/lookahead/label_reachable.h"
#include "vocalis/fst/vector_fst.h"

namespace nlp_fst {

// Writes each pair as two decimal numbers, a tab between them, a line each; an empty name means
// the standard output. Logs and returns false on failure.
bool WriteIntPairs(const std::string& filename, const std::vector<std::pair<Label, Label>>& pairs);

// Renumbers `fst` with the reachability data of a look-ahead transducer's add-on, `pair`: its
// input-side half if it has one, else its output-side half. Labels that the data does not know
// get numbers that nothing reaches; the shared data does not change. False, with `fst` untouched,
// when there is no data to renumber with (a file without its add-on).
template <class A, class Pair>
bool RelabelWithAddOn(const Pair* pair, MutableFst<A>* fst, bool relabel_input) {
  if (!pair) return false;
  auto data = pair->first() ? pair->first() : pair->second();
  if (!data) return false;
  LabelReachable<A, NullAccumulator<A>, typename decltype(data)::element_type> reachable(data);
  reachable.RelabelFst(fst, relabel_input);
  return true;
}

// RelabelWithAddOn for a label look-ahead transducer `lfst`.
template <class A, class LookAheadFst>
bool RelabelOtherFst(MutableFst<A>* fst, const LookAheadFst& lfst, bool relabel_input) {
  return RelabelWithAddOn(lfst.GetAddOn().get(), fst, relabel_input);
}

// The initialiser of the label look-ahead types: renumbers the looked-at side of the new
// transducer with its own reachability data and, with `kWritesPairs`, writes the renumbering to
// the file that the setting of that side names, if any.
template <class A, bool kWritesPairs = true>
struct LabelLookAheadRelabeler {
  template <class Impl>
  explicit LabelLookAheadRelabeler(std::shared_ptr<Impl>* impl) {
    VectorFst<A> relabeled((*impl)->Wrapped());
    const auto& pair = (*impl)->GetAddOn();
    const bool input_side = pair && pair->first();
    auto data = input_side ? pair->first() : pair ? pair->second() : nullptr;
    // Every construction gives one side data; an add-on without any, had one been made, would
    // leave nothing to renumber with rather than a reachability over no data.
    if (data) {
      LabelReachable<A, NullAccumulator<A>, typename decltype(data)::element_type> reachable(data);
      reachable.RelabelFst(&relabeled, input_side);
      const std::string& pairs_file =
          input_side ? Settings().relabel_input_pairs_file : Settings().relabel_output_pairs_file;
      if (kWritesPairs && !pairs_file.empty()) {
        std::vector<std::pair<Label, Label>> pairs;
        reachable.RelabelingPairs(&pairs, true);
        WriteIntPairs(pairs_file, pairs);
      }
    }
    using F = typename Impl::WrappedFst;
    *impl = std::make_shared<Impl>(F(relabeled), (*impl)->Type(), pair);
  }
};

}  // namespace nlp_fst
