#include "vocalis/fst/algorithms/search/shortest_path.h"

#include <optional>

#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"
#include "vocalis/fst/algorithms/search/auto_queue.h"
#include "vocalis/fst/algorithms/search/n_best.h"
#include "vocalis/fst/project.h"
#include "vocalis/fst/properties/transfer_rules.h"

namespace nlp_fst {
namespace {

using Weight = TropicalWeight;

// The last arc of the best path to a state.
struct Parent {
  StateId state = kNoStateId;
  uint32_t arc_position = 0;
};

struct PathTree {
  std::vector<Parent> parents;        // By state.
  StateId final_parent = kNoStateId;  // Where the best complete path ends.
};

// The single search is reached only through ShortestPath with one path asked for, so it has no
// refusal of a larger count.
bool SuitsSinglePath(const ShortestPathOptions& options) {
  if (options.weight_threshold != Weight::Zero() || options.state_threshold != kNoStateId) {
    FST_ERROR() << "SingleShortestPath: Weight and state thresholds not applicable";
    return false;
  }
  // As in ShortestDistance: a queue that could not be built has no order to give.
  return !options.state_queue->Error();
}

// Nothing if a weight is no member.
std::optional<PathTree> SingleShortestPath(const StdFst& fst, std::vector<Weight>& distance,
                                           const ShortestPathOptions& options) {
  PathTree tree;
  if (fst.Start() == kNoStateId) return tree;  // The caller's distances stay as they were.
  distance.clear();
  if (!SuitsSinglePath(options)) return std::nullopt;

  QueueBase& queue = *options.state_queue;
  std::vector<bool> enqueued;
  // Without a cycle of negative weight no state is improved more often than there are states;
  // around such a cycle the distances would fall until rounding stops them, which takes ages.
  std::vector<uint32_t> improvements;
  bool descending = false;
  const auto improve = [&](StateId s, Weight weight, Parent parent) {
    descending = descending || ++GrowTo(improvements, s, 0u) > distance.size() + 1;
    GrowTo(distance, s, Weight::Zero()) = weight;
    GrowTo(tree.parents, s) = parent;
    GrowTo(enqueued, s) ? queue.Update(s) : queue.Enqueue(s);
    enqueued[s] = true;
  };
  queue.Clear();
  improve(options.source == kNoStateId ? fst.Start() : options.source, Weight::One(), Parent());

  Weight best_total = Weight::Zero();
  while (!queue.Empty()) {
    if (descending) {
      FST_ERROR() << "SingleShortestPath: a cycle of negative weight";
      return std::nullopt;
    }
    const StateId s = queue.Pop();
    enqueued[s] = false;
    const Weight here = distance[s];
    if (const Weight final_weight = fst.Final(s); final_weight != Weight::Zero()) {
      const Weight total = Times(here, final_weight);
      if (!total.Member()) return std::nullopt;
      if (NaturalLess(total, best_total)) {
        best_total = total;
        tree.final_parent = s;
      }
      if (options.first_path) break;
    }
    uint32_t position = 0;
    for (const StdArc& arc : Arcs(fst, s)) {
      const Weight there = Times(here, arc.weight);
      if (!there.Member()) return std::nullopt;
      // Every target met has its entry, reached or not.
      if (NaturalLess(there, GrowTo(distance, arc.nextstate, Weight::Zero()))) {
        improve(arc.nextstate, there, {s, position});
      }
      ++position;
    }
  }
  return tree;
}

// Copies the best path backwards from its end. False if the parents form a loop, which a cycle of
// negative weight brings about.
bool ExtractSinglePath(const StdFst& ifst, const PathTree& tree, StdMutableFst* ofst) {
  StartResult(ifst, ofst);
  if (tree.final_parent != kNoStateId) {
    StateId copy = ofst->AddState();
    ofst->SetFinal(copy, ifst.Final(tree.final_parent));
    for (Parent parent = tree.parents[tree.final_parent]; parent.state != kNoStateId;
         parent = tree.parents[parent.state]) {
      if (static_cast<size_t>(ofst->NumStates()) == tree.parents.size()) return false;
      ArcIterator<StdFst> arcs(ifst, parent.state);
      arcs.Seek(parent.arc_position);
      StdArc arc = arcs.Value();
      arc.nextstate = std::exchange(copy, ofst->AddState());
      ofst->AddArc(copy, arc);
    }
    ofst->SetStart(copy);
  }
  const uint64_t props = ofst->Properties(kFstProperties, false) | ifst.Properties(kError, false);
  ofst->SetProperties(ShortestPathProperties(props, false), kFstProperties);
  return true;
}

}  // namespace

void ShortestPath(const StdFst& ifst, StdMutableFst* ofst, std::vector<Weight>* distance,
                  const ShortestPathOptions& options) {
  if (options.nshortest == 1) {
    const std::optional<PathTree> tree = SingleShortestPath(ifst, *distance, options);
    if (!tree || !ExtractSinglePath(ifst, *tree, ofst)) ofst->SetError();
  } else if (options.nshortest > 1) {
    NShortestPaths(ifst, ofst, distance, options);
  }
}

void ShortestPath(const StdFst& ifst, StdMutableFst* ofst, int nshortest, bool unique,
                  bool first_path, Weight weight_threshold, StateId state_threshold) {
  std::vector<Weight> distance;
  AutoQueue queue(ifst, &distance);
  ShortestPathOptions options(&queue);
  options.nshortest = nshortest;
  options.unique = unique;
  options.first_path = first_path;
  options.weight_threshold = weight_threshold;
  options.state_threshold = state_threshold;
  ShortestPath(ifst, ofst, &distance, options);
}

void BestPathOutput(StdVectorFst* fst) {
  StdVectorFst path;
  ShortestPath(*fst, &path);
  Project(&path, PROJECT_OUTPUT);
  path.SetInputSymbols(path.OutputSymbols());
  RmEpsilon(&path);
  *fst = path;
}

}  // namespace nlp_fst
