// Label reachability: for a state s of a transducer and a label l of one side, whether l can be
// the next label other than epsilon read from s, and whether s reaches finality over epsilons.
//
// The labels of that side are renumbered, in the order in which a depth-first visit discovers
// them, so that the labels each state reaches form a few intervals. Other transducers that are to
// meet this one must be renumbered alike (RelabelFst). Range queries then ask which arcs of a state
// of another transducer, sorted by the renumbered labels, can continue, and with what log-sum of
// their weights.
#pragma once

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vocalis/fst/arc_sort.h"
#include "vocalis/fst/lookahead/fast_log_accumulator.h"
#include "vocalis/fst/lookahead/label_reachable_data.h"
#include "vocalis/fst/lookahead/state_reachable.h"

// The lines of reachability carry the library's name for it.
#pragma push_macro("LOG_SOURCE")
#undef LOG_SOURCE
#define LOG_SOURCE "nlp/fst/lib/label-reachable-inl"

namespace nlp_fst {

// For one thread at a time; the data may be shared by any number.
template <class A, class Accumulator = FastLogAccumulator<A>, class Data = LabelReachableData>
class LabelReachable {
 public:
  using Weight = typename A::Weight;
  using ReachData = Data;

  // Analyses the input labels of `fst` if `reach_input`, else its output labels. The states must
  // be numbered from 0.
  LabelReachable(const Fst<A>& fst, bool reach_input,
                 std::unique_ptr<Accumulator> accumulator = nullptr, bool keep_relabel_map = false)
      : data_(std::make_shared<Data>(reach_input, keep_relabel_map)),
        accumulator_(accumulator ? std::move(accumulator) : std::make_unique<Accumulator>()) {
    Analyse(fst);
  }

  explicit LabelReachable(std::shared_ptr<Data> data,
                          std::unique_ptr<Accumulator> accumulator = nullptr)
      : data_(std::move(data)),
        accumulator_(accumulator ? std::move(accumulator) : std::make_unique<Accumulator>()) {}

  // Shares the data and the accumulator's sums; stands at no state.
  LabelReachable(const LabelReachable& other)
      : data_(other.data_),
        accumulator_(std::make_unique<Accumulator>(*other.accumulator_)),
        lookahead_input_side_(other.lookahead_input_side_),
        error_(other.error_) {}
  LabelReachable& operator=(const LabelReachable&) = delete;

  const std::shared_ptr<Data>& SharedData() const { return data_; }
  bool Error() const { return error_ || accumulator_->Error(); }

  // The renumbered label. Epsilon stays. A label that the data does not know, or knows with index
  // 0, gets the size of the map it would make (the data's entries and the labels added to them)
  // plus one: a number above all known ones, which nothing reaches. Only a label the data lacks
  // adds an entry, so a label held at 0 would take the number of the label numbered just before
  // it; it takes the next free one instead, and no two labels share a number. A stored map whose
  // indices go beyond its size counts as large as its largest index, so that a new number never
  // repeats a stored one. Such numbers are kept by this object alone, so that data shared by
  // concurrent users never changes.
  Label MapLabel(Label label) {
    if (label == kEpsilon || error_) return label;
    const typename Data::LabelMap& known = data_->LabelToIndex();
    const auto found = known.find(label);
    if (found != known.end() && found->second != 0) return found->second;
    const auto [added, is_new] = added_labels_.emplace(label, 0);
    if (is_new) {
      if (found == known.end()) ++new_labels_;
      if (last_number_ == 0) {
        known_span_ = known.size();
        for (const auto& entry : known) {
          known_span_ = std::max<size_t>(known_span_, std::max<Label>(entry.second, 0));
        }
      }
      last_number_ = std::max<size_t>(known_span_ + new_labels_ + 1, last_number_ + 1);
      added->second = static_cast<Label>(last_number_);
    }
    return added->second;
  }

  // Renumbers the input (or output) labels of every arc, sorts the arcs by them, and drops the
  // symbol table of that side.
  void RelabelFst(MutableFst<A>* fst, bool relabel_input) {
    for (const StateId s : States(*fst)) {
      for (MutableArcIterator<A> arcs(fst, s); !arcs.Done(); arcs.Next()) {
        A arc = arcs.Value();
        Label& label = relabel_input ? arc.ilabel : arc.olabel;
        label = MapLabel(label);
        arcs.SetValue(arc);
      }
    }
    SortArcsByLabel(fst, relabel_input ? ArcOrder::kByInput : ArcOrder::kByOutput);
    if (relabel_input) {
      fst->SetInputSymbols(nullptr);
    } else {
      fst->SetOutputSymbols(nullptr);
    }
  }

  // The (old, new) label pairs of the renumbering. With `avoid_collisions`, also sends every
  // label that equals a new number, and was not renumbered itself, to a number that nothing
  // reaches.
  void RelabelingPairs(std::vector<std::pair<Label, Label>>* pairs, bool avoid_collisions) const {
    pairs->clear();
    const typename Data::LabelMap& known = data_->LabelToIndex();
    for (const auto& [label, index] : known) {
      if (index != data_->FinalIndex()) pairs->emplace_back(label, index);
    }
    if (!avoid_collisions) return;
    const auto unreachable = static_cast<Label>(known.size() + 1);
    for (Label i = 1; i <= static_cast<Label>(known.size()); ++i) {
      const auto found = known.find(i);
      if (found == known.end() || found->second == data_->FinalIndex()) {
        pairs->emplace_back(i, unreachable);
      }
    }
  }

  // Prepares range queries into `fst`, whose input labels (or output labels) are read; they must
  // be renumbered and sorted. `copy` says that the accumulator shares sums already made.
  void ReachInit(const Fst<A>& fst, bool reach_input, bool copy = false) {
    lookahead_input_side_ = reach_input;
    const uint64_t sorted = reach_input ? kILabelSorted : kOLabelSorted;
    if (fst.Properties(sorted, true) != sorted) {
      FST_ERROR() << "LabelReachable::ReachInit: Fst is not sorted";
      error_ = true;
    }
    accumulator_->Init(fst, copy);
    if (accumulator_->Error()) error_ = true;
  }

  // Makes `s` the current state, and `lookahead_state` that of the other transducer.
  void SelectState(StateId s, StateId lookahead_state = kNoStateId) {
    state_ = s;
    if (lookahead_state == kNoStateId) return;
    accumulator_->SetState(lookahead_state);
    if (accumulator_->Error()) error_ = true;
  }

  // Whether the renumbered `label` can be read next from the current state.
  bool ReachLabel(Label label) const {
    if (label == kEpsilon || error_ || !HasState()) return false;
    return data_->GetIntervalSet(state_).Contains(label);
  }

  bool ReachesFinal() const {
    if (error_ || !HasState()) return false;
    return data_->GetIntervalSet(state_).Contains(data_->FinalIndex());
  }

  // Which arcs among positions [begin, end) of `arcs` carry a label that the current state
  // reaches: they lie from RangeBegin() to RangeEnd() - 1, perhaps with others between them. With
  // `compute_weight`, RangeWeight() is the log-sum of the weights of those that reach.
  template <class Iterator>
  bool ReachRange(Iterator* arcs, ptrdiff_t begin, ptrdiff_t end, bool compute_weight) {
    if (error_ || !HasState()) return false;
    const IndexIntervalSet& reachable = data_->GetIntervalSet(state_);
    range_begin_ = -1;
    range_end_ = -1;
    range_weight_ = Weight::Zero();
    const uint32_t flags = arcs->Flags();
    arcs->SetFlags(kArcNoCache, kArcNoCache);
    arcs->Seek(begin);
    // Few arcs against many intervals: test each arc, else search each interval.
    if (2 * (end - begin) < reachable.Size()) {
      TestArcs(arcs, begin, end, compute_weight);
    } else {
      SearchIntervals(reachable, arcs, begin, end, compute_weight);
    }
    arcs->SetFlags(flags, kArcValueFlags | kArcNoCache);
    return range_begin_ >= 0;
  }

  ptrdiff_t RangeBegin() const { return range_begin_; }
  ptrdiff_t RangeEnd() const { return range_end_; }
  Weight RangeWeight() const { return range_weight_; }

 private:
  // A state of the analysed transducer has been selected. Queries made before SelectState, or for
  // a state that the data does not cover, answer false instead of reading outside the sets.
  bool HasState() const {
    return state_ >= 0 && static_cast<size_t>(state_) < data_->GetIntervalSets().size();
  }

  Label SideLabel(const A& arc) const { return lookahead_input_side_ ? arc.ilabel : arc.olabel; }
  uint32_t LabelFlag() const { return lookahead_input_side_ ? kArcILabelValue : kArcOLabelValue; }

  template <class Iterator>
  void TestArcs(Iterator* arcs, ptrdiff_t begin, ptrdiff_t end, bool compute_weight) {
    arcs->SetFlags(LabelFlag(), kArcValueFlags);
    Label reached = kNoLabel;  // Arcs with equal labels are tested once.
    for (ptrdiff_t p = begin; p < end; ++p, arcs->Next()) {
      const Label label = SideLabel(arcs->Value());
      if (label != reached && !ReachLabel(label)) continue;
      reached = label;
      if (range_begin_ < 0) range_begin_ = p;
      range_end_ = p + 1;
      if (!compute_weight) continue;
      if (arcs->Flags() & kArcWeightValue) {
        range_weight_ = accumulator_->Sum(range_weight_, arcs->Value().weight);
      } else {
        arcs->SetFlags(kArcWeightValue, kArcValueFlags);
        range_weight_ = accumulator_->Sum(range_weight_, arcs->Value().weight);
        arcs->SetFlags(LabelFlag(), kArcValueFlags);
      }
    }
  }

  template <class Iterator>
  void SearchIntervals(const IndexIntervalSet& reachable, Iterator* arcs, ptrdiff_t begin,
                       ptrdiff_t end, bool compute_weight) {
    ptrdiff_t low = begin;
    for (const IndexInterval& interval : reachable.Intervals()) {
      const ptrdiff_t first = LowerBound(arcs, low, end, interval.begin);
      const ptrdiff_t last = LowerBound(arcs, first, end, interval.end);
      low = last;
      if (last <= first) continue;
      if (range_begin_ < 0) range_begin_ = first;
      range_end_ = last;
      if (compute_weight) {
        arcs->SetFlags(kArcWeightValue, kArcValueFlags);
        range_weight_ = accumulator_->Sum(range_weight_, arcs, first, last);
      }
    }
  }

  // The first position in [low, high) whose label is at least `label`, or `high`. Leaves the
  // iterator there, computing every field.
  template <class Iterator>
  ptrdiff_t LowerBound(Iterator* arcs, ptrdiff_t low, ptrdiff_t high, Label label) const {
    arcs->SetFlags(LabelFlag(), kArcValueFlags);
    while (low < high) {
      const ptrdiff_t middle = (low + high) / 2;
      arcs->Seek(middle);
      const Label found = SideLabel(arcs->Value());
      if (found > label) {
        high = middle;
      } else if (found < label) {
        low = middle + 1;
      } else {
        // Back to the first arc with the label.
        ptrdiff_t first = middle;
        while (first > low) {
          arcs->Seek(first - 1);
          if (SideLabel(arcs->Value()) != label) break;
          --first;
        }
        arcs->Seek(first);
        arcs->SetFlags(kArcValueFlags, kArcValueFlags);
        return first;
      }
    }
    arcs->Seek(low);
    arcs->SetFlags(kArcValueFlags, kArcValueFlags);
    return low;
  }

  void Analyse(const Fst<A>& fst) {
    std::unordered_map<Label, StateId> label_to_state;
    const auto num_states = static_cast<StateId>(CountStates(fst));
    const VectorFst<A> work_fst = RedirectArcs(fst, num_states, &label_to_state);
    ComputeIntervals(work_fst, num_states, label_to_state);
  }

  // A copy of `fst` in which every arc with a label on the analysed side leads instead to a new
  // final state of its own for that label, and every final weight is an arc labelled kNoLabel to
  // the state of kNoLabel. A new start state leads to every state that nothing else leads to.
  // The label states that a state reaches are then the labels it can read next.
  VectorFst<A> RedirectArcs(const Fst<A>& fst, StateId num_states,
                            std::unordered_map<Label, StateId>* label_to_state) const {
    const bool input_side = data_->InputSide();
    VectorFst<A> work_fst;
    work_fst.ReserveStates(num_states + 1);
    for (StateId s = 0; s < num_states; ++s) work_fst.AddState();
    std::vector<int32_t> in_degree(num_states, 0);
    const auto state_of = [&](Label label) {
      const auto [found, is_new] = label_to_state->emplace(label, work_fst.NumStates());
      if (is_new) {
        work_fst.SetFinal(work_fst.AddState(), Weight::One());
        in_degree.push_back(0);
      }
      return found->second;
    };
    for (StateId s = 0; s < num_states; ++s) {
      for (A arc : Arcs(fst, s)) {
        const Label label = input_side ? arc.ilabel : arc.olabel;
        if (label != kEpsilon) arc.nextstate = state_of(label);
        ++in_degree[arc.nextstate];
        work_fst.AddArc(s, arc);
      }
      const Weight final_weight = fst.Final(s);
      if (final_weight != Weight::Zero()) {
        const StateId target = state_of(kNoLabel);
        ++in_degree[target];
        work_fst.AddArc(s, A(kNoLabel, kNoLabel, final_weight, target));
      }
    }
    const StateId start = work_fst.AddState();
    work_fst.SetStart(start);
    for (StateId t = 0; t < start; ++t) {
      if (in_degree[t] == 0) work_fst.AddArc(start, A(kEpsilon, kEpsilon, Weight::One(), t));
    }
    return work_fst;
  }

  void ComputeIntervals(const VectorFst<A>& work_fst, StateId num_states,
                        const std::unordered_map<Label, StateId>& label_to_state) {
    const StateReachable<A> reachable(work_fst);
    if (reachable.Error()) {
      error_ = true;
      return;
    }
    std::vector<IndexIntervalSet>& sets = data_->GetIntervalSets();
    sets.assign(reachable.GetIntervalSets().begin(),
                reachable.GetIntervalSets().begin() + num_states);
    typename Data::LabelMap& label_to_index = *data_->MutableLabelToIndex();
    for (const auto& [label, state] : label_to_state) {
      const int32_t index = reachable.GetState2Index()[state];
      label_to_index[label] = index;
      if (label == kNoLabel) data_->SetFinalIndex(index);
    }
  }

  std::shared_ptr<Data> data_;
  std::unique_ptr<Accumulator> accumulator_;
  // Numbers given to labels the data lacks or holds at 0; how many of them it lacks; the last;
  // the larger of the stored map's size and its largest index, taken with the first number.
  std::unordered_map<Label, Label> added_labels_;
  size_t new_labels_ = 0;
  size_t last_number_ = 0;
  size_t known_span_ = 0;
  StateId state_ = kNoStateId;
  ptrdiff_t range_begin_ = -1;
  ptrdiff_t range_end_ = -1;
  Weight range_weight_ = Weight::Zero();
  bool lookahead_input_side_ = false;
  bool error_ = false;
};

}  // namespace nlp_fst

#pragma pop_macro("LOG_SOURCE")
