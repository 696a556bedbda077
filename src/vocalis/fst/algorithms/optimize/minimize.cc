#include "vocalis/fst/algorithms/optimize/minimize.h"

#include <algorithm>
#include <map>
#include <queue>
#include <vector>

#include "vocalis/fst/algorithms/gallic/factor_weight.h"
#include "vocalis/fst/algorithms/gallic/gallic_mappers.h"
#include "vocalis/fst/algorithms/optimize/encode.h"
#include "vocalis/fst/algorithms/optimize/push.h"
#include "vocalis/fst/algorithms/optimize/state_partition.h"
#include "vocalis/fst/algorithms/top_sort.h"
#include "vocalis/fst/arc_sort.h"

namespace nlp_fst {
namespace {

// What StateSignatureLess compares of two states.
constexpr int kCompareFinalWeights = 1;
constexpr int kCompareArcCounts = 2;
constexpr int kCompareArcs = 4;  // Only together with kCompareArcCounts.

// A strict order on states that groups those a refinement cannot yet tell apart: by final weight,
// then by number of arcs, then arc by arc by input label and the class of the next state.
template <class A>
class StateSignatureLess {
 public:
  StateSignatureLess(const Fst<A>& fst, const StatePartition& partition, int flags)
      : fst_(fst), partition_(partition), flags_(flags) {}

  bool operator()(StateId x, StateId y) const {
    if (flags_ & kCompareFinalWeights) {
      // Every final weight here is One or Zero, so their hashes tell them apart.
      const uint32_t x_hash = fst_.Final(x).Hash();
      const uint32_t y_hash = fst_.Final(y).Hash();
      if (x_hash != y_hash) return x_hash < y_hash;
    }
    if (!(flags_ & kCompareArcCounts)) return false;
    const size_t x_arcs = fst_.NumArcs(x);
    const size_t y_arcs = fst_.NumArcs(y);
    if (x_arcs != y_arcs) return x_arcs < y_arcs;
    if (!(flags_ & kCompareArcs)) return false;
    ArcIterator<Fst<A>> x_arc(fst_, x);
    ArcIterator<Fst<A>> y_arc(fst_, y);
    for (; !x_arc.Done(); x_arc.Next(), y_arc.Next()) {
      const A& a = x_arc.Value();
      const A& b = y_arc.Value();
      if (a.ilabel != b.ilabel) return a.ilabel < b.ilabel;
      const StateId a_class = partition_.ClassOf(a.nextstate);
      const StateId b_class = partition_.ClassOf(b.nextstate);
      if (a_class != b_class) return a_class < b_class;
    }
    return false;
  }

 private:
  const Fst<A>& fst_;
  const StatePartition& partition_;
  const int flags_;
};

// The length of the longest path from each state to one without arcs, worked in reverse
// topological order: in an acyclic acceptor whose states are all reachable this gives the heights
// a depth-first visit from the start gives.
template <class A>
std::vector<StateId> Heights(const Fst<A>& fst) {
  const std::vector<StateId> position = *TopOrder(fst);
  std::vector<StateId> by_position(position.size());
  for (StateId s = 0; s < static_cast<StateId>(position.size()); ++s) by_position[position[s]] = s;
  std::vector<StateId> height(position.size(), 0);
  for (auto s = by_position.rbegin(); s != by_position.rend(); ++s) {
    for (const A& arc : Arcs(fst, *s)) height[*s] = std::max(height[*s], height[arc.nextstate] + 1);
  }
  return height;
}

// For an acyclic acceptor whose arcs are sorted by input label: states start in classes by height,
// lowest first, and each class is parted by signature. Arcs lead only to lower heights, so the
// classes that a class's states lead to are final by the time it is parted. This is the height
// refiner; it needs no state beyond the heights and the partition, so it is a function.
template <class A>
void RefineAcyclic(const Fst<A>& fst, StatePartition* partition) {
  const std::vector<StateId> height = Heights(fst);
  const StateId num_states = static_cast<StateId>(height.size());
  partition->Initialize(num_states);
  partition->AddClasses(*std::max_element(height.begin(), height.end()) + 1);
  for (StateId s = 0; s < num_states; ++s) partition->Add(s, height[s]);

  const StateSignatureLess<A> less(fst, *partition,
                                   kCompareFinalWeights | kCompareArcCounts | kCompareArcs);
  const StateId num_heights = partition->NumClasses();
  for (StateId h = 0; h < num_heights; ++h) {
    const std::vector<StateId> members = partition->Members(h);
    std::map<StateId, StateId, StateSignatureLess<A>> class_of_signature(less);
    class_of_signature.emplace(members.front(), h);
    for (size_t i = 1; i < members.size(); ++i) {
      const auto [it, is_new] = class_of_signature.emplace(members[i], kNoStateId);
      if (is_new) it->second = partition->AddClass();
    }
    for (const StateId s : members) {
      const StateId c = class_of_signature.find(s)->second;
      if (c != h) partition->Move(s, c);
    }
  }
}

// Hopcroft's refinement, for an acceptor with cycles: a class, once split off, splits the classes
// of the states that reach it, label by label. This is the cyclic refiner: its queue, its lists
// of incoming arcs and its heap are locals of the one call.
template <class A>
void RefineCyclic(const Fst<A>& fst, StatePartition* partition) {
  struct Incoming {
    Label label;
    StateId source;
  };
  const StateId num_states = CountStates(fst);
  // The arcs of the reversed acceptor, sorted by label: lists of (label, source) by target serve
  // as well as a reversed copy with a super-initial state, whose state s + 1 stands for s.
  std::vector<std::vector<Incoming>> incoming(num_states);
  for (StateId s = 0; s < num_states; ++s) {
    for (const A& arc : Arcs(fst, s)) incoming[arc.nextstate].push_back({arc.ilabel, s});
  }
  for (std::vector<Incoming>& arcs : incoming) {
    std::stable_sort(arcs.begin(), arcs.end(),
                     [](const Incoming& a, const Incoming& b) { return a.label < b.label; });
  }

  partition->Initialize(num_states);
  std::vector<StateId> queue;  // Last in, first out.
  std::map<StateId, StateId, StateSignatureLess<A>> class_of_final(
      StateSignatureLess<A>(fst, *partition, kCompareFinalWeights));
  for (StateId s = 0; s < num_states; ++s) {
    const auto [it, is_new] = class_of_final.emplace(s, kNoStateId);
    if (is_new) {
      it->second = partition->AddClass();
      queue.push_back(it->second);
    }
    partition->Add(s, it->second);
  }

  // The arcs into one state still to be read, smallest label on top.
  struct Cursor {
    const Incoming* next;
    const Incoming* end;
  };
  const auto later = [](const Cursor& a, const Cursor& b) { return a.next->label > b.next->label; };
  while (!queue.empty()) {
    const StateId splitter = queue.back();
    queue.pop_back();
    std::priority_queue<Cursor, std::vector<Cursor>, decltype(later)> heap(later);
    for (const StateId s : partition->Members(splitter)) {
      if (!incoming[s].empty())
        heap.push({incoming[s].data(), incoming[s].data() + incoming[s].size()});
    }
    Label previous = kNoLabel;
    while (!heap.empty()) {
      Cursor cursor = heap.top();
      heap.pop();
      const Incoming& arc = *cursor.next;
      if (arc.label != previous) partition->FinishSplits(&queue);
      if (partition->ClassSize(partition->ClassOf(arc.source)) > 1) {
        partition->MarkForSplit(arc.source);
      }
      previous = arc.label;
      if (++cursor.next != cursor.end) heap.push(cursor);
    }
    partition->FinishSplits(&queue);
  }
}

// Each class keeps its head state, which takes over the arcs of the others; they lose every way
// in, and are trimmed.
template <class A>
void MergeClasses(const StatePartition& partition, MutableFst<A>* fst) {
  std::vector<StateId> representative(partition.NumClasses());
  for (StateId c = 0; c < partition.NumClasses(); ++c) representative[c] = partition.Head(c);
  const auto redirect = [&](A& arc) {
    arc.nextstate = representative[partition.ClassOf(arc.nextstate)];
  };
  for (StateId c = 0; c < partition.NumClasses(); ++c) {
    for (const StateId s : partition.Members(c)) {
      if (s == representative[c]) {
        EditArcs(fst, s, redirect);
        continue;
      }
      for (A arc : CopyArcs(*fst, s)) {
        redirect(arc);
        fst->AddArc(representative[c], arc);
      }
    }
  }
  fst->SetStart(representative[partition.ClassOf(fst->Start())]);
  Connect(fst);
}

// Merged states bring copies of the same arcs along; one of each is kept, in label order. The arc
// deduplicator, applied to every state.
template <class A>
void RemoveDuplicateArcs(MutableFst<A>* fst) {
  constexpr uint64_t kKept = kError | kAcceptor | kIDeterministic | kODeterministic | kNoEpsilons |
                             kNoIEpsilons | kNoOEpsilons | kUnweighted | kAcyclic |
                             kInitialAcyclic | kTopSorted | kNotAccessible | kNotCoAccessible |
                             kUnweightedCycles;
  const uint64_t props = fst->Properties(kFstProperties, false);
  const auto before = [](const A& a, const A& b) {
    if (a.ilabel != b.ilabel) return a.ilabel < b.ilabel;
    if (a.olabel != b.olabel) return a.olabel < b.olabel;
    return a.nextstate < b.nextstate;
  };
  const auto same = [](const A& a, const A& b) {
    return a.ilabel == b.ilabel && a.olabel == b.olabel && a.weight == b.weight &&
           a.nextstate == b.nextstate;
  };
  for (StateId s = 0; s < fst->NumStates(); ++s) {
    std::vector<A> arcs = CopyArcs(*fst, s);
    std::sort(arcs.begin(), arcs.end(), before);
    arcs.erase(std::unique(arcs.begin(), arcs.end(), same), arcs.end());
    ReplaceArcs(fst, s, arcs);
  }
  fst->SetProperties(props & kKept, kTrinaryProperties);
}

// An arc of weight Zero counts as unweighted, but it is no transition. Refinement compares labels
// and classes alone, so kept, such an arc would let a state that has no path pass for one that
// has, and the merged state could then take the other's arc: a path of weight Zero would come out
// as one of weight One.
template <class A>
void DeleteArcsOfWeightZero(MutableFst<A>* fst) {
  const auto is_zero = [](const A& arc) { return arc.weight == A::Weight::Zero(); };
  for (StateId s = 0; s < fst->NumStates(); ++s) {
    std::vector<A> arcs = CopyArcs(*fst, s);
    const auto kept = std::remove_if(arcs.begin(), arcs.end(), is_zero);
    if (kept == arcs.end()) continue;
    arcs.erase(kept, arcs.end());
    ReplaceArcs(fst, s, arcs);
  }
}

template <class A>
void MinimizeUnweighted(MutableFst<A>* fst) {
  constexpr uint64_t kRequired = kAcceptor | kUnweighted;
  if (fst->Properties(kRequired, true) != kRequired) {
    FST_ERROR() << "Fst is not an unweighted acceptor";
    return fst->SetError();
  }
  DeleteArcsOfWeightZero(fst);
  Connect(fst);
  if (fst->NumStates() == 0) return;
  StatePartition partition;
  if (fst->Properties(kAcyclic, true)) {
    SortArcsByLabel(fst, ArcOrder::kByInput);
    RefineAcyclic(*fst, &partition);
  } else {
    RefineCyclic(*fst, &partition);
  }
  MergeClasses(partition, fst);
  RemoveDuplicateArcs(fst);
}

// Once pushed, the weights of equivalent states are equal, and can be treated as part of the
// labels.
template <class A>
void MinimizeWeighted(MutableFst<A>* fst, float delta) {
  PushWeights(fst, delta);
  // A failed push leaves weights that encode to nothing meaningful; the transducer stays as the
  // push left it, marked.
  if (fst->Properties(kError, false)) return;
  QuantizeMapper<A> quantizer{delta};
  ArcMap(fst, &quantizer);
  EncodeMapper<A> encoder(kEncodeLabels | kEncodeWeights, kEncode);
  Encode(fst, &encoder);
  MinimizeUnweighted(fst);
  Decode(fst, encoder);
}

void MinimizeTransducer(StdMutableFst* fst, StdMutableFst* sfst, float delta) {
  using Arc = GallicArc<GALLIC_LEFT>;
  VectorFst<Arc> acceptor;
  ToGallicMapper<GALLIC_LEFT> to_gallic;
  ArcMap(*fst, &acceptor, &to_gallic);
  MinimizeWeighted(&acceptor, delta);
  // On failure the input is kept, marked, rather than replaced by what the failed steps left.
  if (acceptor.Properties(kError, false)) return fst->SetError();

  if (sfst) {
    sfst->SetOutputSymbols(fst->OutputSymbols());
    GallicToNewSymbolMapper to_new_symbols(sfst);
    ArcMap(acceptor, fst, &to_new_symbols);
    fst->SetOutputSymbols(sfst->InputSymbols());
  } else {
    const auto output_symbols = fst->OutputSymbols() ? fst->OutputSymbols()->Copy() : nullptr;
    FromGallicMapper<GALLIC_LEFT> from_gallic;
    ArcMap(FactorWeightFst<Arc>(acceptor), fst, &from_gallic);
    fst->SetOutputSymbols(output_symbols.get());
  }
}

}  // namespace

void Minimize(StdMutableFst* fst, StdMutableFst* sfst, float delta) {
  const uint64_t props = fst->Properties(kAcceptor | kIDeterministic | kWeighted, true);
  if (!(props & kIDeterministic)) {
    FST_ERROR() << "Fst is not deterministic";
    return fst->SetError();
  }
  if ((props & kAcceptor) && !(props & kWeighted)) return MinimizeUnweighted(fst);
  if (props & kAcceptor) {
    MinimizeWeighted(fst, delta);
  } else {
    MinimizeTransducer(fst, sfst, delta);
  }
}

void MinimizeAcceptor(StdMutableFst* fst) { MinimizeUnweighted(fst); }

}  // namespace nlp_fst
