// The searches besides the 1-best one: n-best, distinct n-best, the pruning analysis and the
// multi-pass search.
#include <algorithm>
#include <cinttypes>
#include <limits>
#include <set>
#include <unordered_set>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/unit_selection/cost/target_constraints.h"
#include "vocalis/synthesis/unit_selection/search/search_settings.h"
#include "vocalis/synthesis/unit_selection/search/unit_selection_search.h"

namespace speech::fenra {
namespace {

constexpr float kNoScore = std::numeric_limits<float>::max();
// What the multi-pass search charges a candidate that only formed a short run before.
constexpr float kShortRunPenalty = 1000.0f;

std::string PathKey(int index) { return "path_" + std::to_string(index); }

// Moves an item's sub-map from one key to another.
void MoveSubMap(TreeMap* features, const std::string& from, const std::string& to) {
  const Val* map = features->Find(from);
  if (map == nullptr || map->AsMap() == nullptr) return;
  TreeMap copy;
  copy.DeepCopy(*map->AsMap());
  features->Erase(from);
  features->SetVal(to, Val(std::move(copy)));
}

template <typename Visit>
void ForEachTarget(LinguisticUtterance* utterance, Visit&& visit) {
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    visit(item);
  }
}

}  // namespace

template <typename Traits>
bool UnitSelectionSearch<Traits>::NBestSearchLattice(LinguisticUtterance* utterance,
                                                     int num_paths) {
  // Each candidate needs at least one path to be padded from, and an utterance without targets
  // has no last slot to end a path in: the first is refused, the second has nothing to write.
  if (num_paths < 1 || !FillLatticeSlots(utterance, num_paths)) return false;
  if (slots_.empty()) return true;
  // A way into a candidate, through one path of one predecessor.
  struct WayIn {
    LatticeCandidate* from;
    float join;
    float prosody;
    float score;
    int path;
  };
  const auto by_score = [](const WayIn& a, const WayIn& b) { return a.score < b.score; };
  const auto costlier = [](const WayIn& a, const WayIn& b) { return a.score > b.score; };
  std::vector<WayIn> ways;
  std::unordered_set<int32_t> units_in;
  for (size_t i = 1; i < slots_.size(); ++i) {
    std::vector<LatticeCandidate>& previous = slots_[i - 1].candidates;
    const float basetype_cost = SlotBasetypeCost(i);
    ways.reserve(previous.size() * num_paths);
    for (LatticeCandidate& candidate : slots_[i].candidates) {
      for (LatticeCandidate& from : previous) {
        const float join = ComputeJoinCost(*from.unit, *candidate.unit, static_cast<int>(i),
                                           basetype_cost, nullptr);
        const float prosody =
            candidate.target_cost == 0.0f && from.target_cost == 0.0f
                ? 0.0f
                : ComputeProsodyCost(*from.unit, *candidate.unit, static_cast<int>(i), nullptr);
        for (int k = 0; k < num_paths; ++k) {
          ways.push_back({&from, join, prosody, join + from.paths[k].total + prosody, k});
        }
      }
      // The best ways in, each through another predecessor unit, taken cheapest first from a
      // heap until the candidate has its paths.
      std::make_heap(ways.begin(), ways.end(), costlier);
      int filled = 0;
      for (auto end = ways.end(); filled < num_paths && end != ways.begin(); --end) {
        std::pop_heap(ways.begin(), end, costlier);
        const WayIn& way = end[-1];
        if (!units_in.insert(way.from->unit->head.unit_id).second) continue;
        candidate.paths[filled++] = {candidate.target_cost + way.score, way.join, way.prosody,
                                     way.from};
      }
      for (int k = filled; k < num_paths; ++k) candidate.paths[k] = candidate.paths[filled - 1];
      ways.clear();
      units_in.clear();
    }
  }

  // The best ends of whole paths.
  for (LatticeCandidate& candidate : slots_.back().candidates) {
    for (int k = 0; k < num_paths; ++k) {
      const LatticePath& path = candidate.paths[k];
      ways.push_back({&candidate, path.join, path.prosody, path.total, k});
    }
  }
  std::stable_sort(ways.begin(), ways.end(), by_score);
  const bool diag = IsSet(config_, "diag");
  for (int result = 0; result < num_paths && result < static_cast<int>(ways.size()); ++result) {
    WritePath(utterance, *ways[result].from, ways[result].path, PathKey(result), true, diag);
  }
  return true;
}

template <typename Traits>
bool UnitSelectionSearch<Traits>::DistinctNBestSearchLattice(LinguisticUtterance* utterance,
                                                             int num_paths) {
  // Every item's banned units, starting with its own exclusions.
  std::vector<std::vector<int32_t>> banned;
  ForEachTarget(utterance, [&banned](LinguisticItem* item) {
    const Val* excluded = item->features().Find("unit_exclude");
    banned.push_back(excluded == nullptr ? std::vector<int32_t>() : IdList(*excluded));
  });
  for (int pass = 0; pass < num_paths; ++pass) {
    if (pass > 0) {
      size_t i = 0;
      ForEachTarget(utterance, [&](LinguisticItem* item) {
        item->features().SetVal("unit_exclude", Val(banned[i++]));
      });
    }
    if (!SearchLattice(utterance, -1)) return false;
    // A unit chosen anywhere is banned everywhere in later passes. The unit is read from the
    // path's own unit features, which every search writes with or without diagnostics: read from
    // the diagnostic record alone, nothing would be banned without "diag" and every pass would
    // return the same path.
    std::vector<int32_t> chosen;
    ForEachTarget(utterance, [&chosen](LinguisticItem* item) {
      const Val* path = item->features().Find(kBestPathKey);
      const Val* unit =
          path == nullptr || path->AsMap() == nullptr ? nullptr : path->AsMap()->Find("unit_id");
      if (unit == nullptr) {
        FENRA_LOG_ERROR("Could not find value for %s", "path_0.unit_id");
        return;
      }
      chosen.push_back(unit->AsInt());
    });
    for (std::vector<int32_t>& list : banned) list.insert(list.end(), chosen.begin(), chosen.end());
    ForEachTarget(utterance, [pass](LinguisticItem* item) {
      MoveSubMap(&item->features(), kBestPathKey, PathKey(pass == 0 ? -1 : pass));
    });
  }
  ForEachTarget(utterance, [](LinguisticItem* item) {
    MoveSubMap(&item->features(), PathKey(-1), kBestPathKey);
  });
  return true;
}

template <typename Traits>
bool UnitSelectionSearch<Traits>::PruningSearchLattice(LinguisticUtterance* utterance) {
  // Without targets there is no first item to read the totals from: the one search is all.
  if (utterance->specifications().empty()) return SearchLattice(utterance, -1);
  // Each search's total is read back under its key, also when the switches that ask for the
  // analysis are present but false.
  recording_totals_ = true;
  if (!SearchLattice(utterance, -1)) return false;
  const auto first_path = [utterance]() -> const TreeMap& {
    return *utterance->specifications().head()->features().Get(kBestPathKey).AsMap();
  };
  const float baseline = first_path().Get("-1").AsFloat();

  // The best path, kept to be restored once the analysis has searched without its units: left
  // as the last search wrote it, "path_0" would name the units of a search that had been denied
  // one of the best ones, and those would be spoken.
  std::vector<TreeMap> best_paths;
  std::set<int32_t> units;
  ForEachTarget(utterance, [&](LinguisticItem* item) {
    const TreeMap& path = *item->features().Get(kBestPathKey).AsMap();
    best_paths.emplace_back(path);
    units.insert(path.Get("unit_id").AsInt());
  });

  TreeMap deltas;
  TreeMap totals;  // Each search's best total, under its key.
  totals.SetFloat("-1", baseline);
  const auto search_without = [&](const std::vector<int32_t>& excluded, int key) {
    ForEachTarget(utterance, [&excluded](LinguisticItem* item) {
      item->features().SetVal("unit_exclude", Val(excluded));
    });
    if (!SearchLattice(utterance, key)) return false;
    const std::string name = std::to_string(key);
    const float total = first_path().Get(name).AsFloat();
    totals.SetFloat(name, total);
    deltas.SetFloat(name, total - baseline);
    return true;
  };
  if (config_.Contains("file_pruning")) {
    std::set<int> recordings;
    for (int32_t unit : units) recordings.insert(voice_.unit(unit).head.filename_id);
    for (int recording : recordings) {
      const std::vector<int> in_recording = voice_.UnitsOfRecording(recording);
      if (!search_without({in_recording.begin(), in_recording.end()}, recording)) return false;
    }
  }
  if (config_.Contains("unit_pruning")) {
    for (int32_t unit : units) {
      if (!search_without({unit}, unit)) return false;
    }
  }

  size_t i = 0;
  ForEachTarget(utterance, [&](LinguisticItem* item) {
    TreeMap path = std::move(best_paths[i++]);
    path.Merge(totals);
    path.SetVal("deltas", Val(deltas));
    item->features().SetVal(kBestPathKey, Val(std::move(path)));
  });
  return true;
}

template <typename Traits>
bool UnitSelectionSearch<Traits>::MultiPassSearchLattice(LinguisticUtterance* utterance,
                                                         const TreeMap& npass) {
  if (!FillLatticeSlots(utterance, 1)) return false;
  const auto number = [&npass](const char* key, float fallback) {
    const Val* value = npass.Find(key);
    return value == nullptr ? fallback : value->AsFloat();
  };
  // The number of passes is required: settings without it end the process with the map's
  // missing-key line.
  const int64_t num_passes = npass.Get("nr_passes").AsInt64();
  const Val* threshold = npass.Find("chunk_size_th");
  const int64_t chunk_threshold = threshold == nullptr ? 1 : threshold->AsInt64();
  const float prosody_weight = number("prosody_cost_weight", 1.0f);
  const float target_weight = number("target_cost_weight", 0.0f);
  const Val* limit = npass.Find("limit_final_pass");
  const bool limit_final_pass = limit == nullptr || limit->AsBool();
  // An utterance without targets has no last slot to choose a winner in, and nothing to write.
  if (slots_.empty()) return true;

  for (int64_t pass = 0; pass < num_passes; ++pass) {
    for (size_t l = 1; l < slots_.size(); ++l) {
      std::vector<LatticeCandidate>& previous = slots_[l - 1].candidates;
      const float basetype_cost = SlotBasetypeCost(l);
      for (LatticeCandidate& candidate : slots_[l].candidates) {
        LatticePath& path = candidate.paths[0];
        path.back = &previous.front();
        if (candidate.visit_count != 0 && pass > 0 && slots_[l].chunk <= chunk_threshold) {
          path.total = kShortRunPenalty;
          path.join = kShortRunPenalty;
          continue;
        }
        float best = kNoScore;
        for (const LatticeCandidate& from : previous) {
          const float join = ComputeJoinCost(*from.unit, *candidate.unit, static_cast<int>(l),
                                             basetype_cost, nullptr);
          const float total = join + from.paths[0].total;
          if (total < best) {
            best = total;
            path.total = total + candidate.target_cost;
            path.join = join;
            path.back = &from;
          }
        }
      }
    }
    MarkChosenRuns(*Winner());
  }

  // The final pass, among the candidates that some pass chose when the pass is limited.
  for (size_t k = 0; k < slots_.size(); ++k) {
    PrepareSlotProsody(k);
    if (k == 0) {
      for (LatticeCandidate& candidate : slots_[0].candidates) {
        if (candidate.visit_count == 0) continue;
        candidate.prosody_share = 0.0f * prosody_weight;
        candidate.paths[0].total = candidate.prosody_share + target_weight * candidate.target_cost;
      }
      continue;
    }
    std::vector<LatticeCandidate>& previous = slots_[k - 1].candidates;
    const float basetype_cost = SlotBasetypeCost(k);
    for (LatticeCandidate& candidate : slots_[k].candidates) {
      if (limit_final_pass && candidate.visit_count == 0) continue;
      LatticePath& path = candidate.paths[0];
      path.back = &previous.front();
      const float prosody_term = 0.0f * prosody_weight;
      float best = kNoScore;
      for (const LatticeCandidate& from : previous) {
        if (limit_final_pass && from.visit_count == 0) continue;
        const float join = ComputeJoinCost(*from.unit, *candidate.unit, static_cast<int>(k),
                                           basetype_cost, nullptr);
        const float total = join + from.paths[0].total;
        if (total < best) {
          best = total;
          path.total = prosody_term + target_weight * candidate.target_cost + total;
          path.join = join;
          path.back = &from;
          candidate.prosody_share = prosody_term;
        }
      }
    }
  }
  // Without a pass nothing was chosen, so there is no path to report. The search says so and
  // fails: reported as success, the request would go on without a single unit to speak.
  const LatticeCandidate* winner = Winner(true);
  if (winner == nullptr) {
    FENRA_LOG_ERROR("The multi-pass search ran no pass (nr_passes %" PRId64 ")", num_passes);
    return false;
  }
  WritePath(utterance, *winner, 0, kBestPathKey, false, IsSet(config_, "diag"));
  return true;
}

template <typename Traits>
void UnitSelectionSearch<Traits>::MarkChosenRuns(const LatticeCandidate& winner) {
  const auto adjacent = [](const Unit& unit, const Unit& next) {
    return next.head.prev_unit_id == static_cast<uint32_t>(unit.head.unit_id) &&
           next.head.filename_id == unit.head.filename_id;
  };
  const auto close_run = [this](size_t first, size_t last) {
    for (size_t s = first; s <= last; ++s) slots_[s].chunk = static_cast<int>(last - first + 1);
  };
  auto* candidate = const_cast<LatticeCandidate*>(&winner);
  size_t run_end = slots_.size() - 1;
  for (size_t s = slots_.size() - 1;; --s) {
    // The count saturates: a candidate chosen in 256 passes must not read as never chosen.
    if (candidate->visit_count < std::numeric_limits<uint8_t>::max()) ++candidate->visit_count;
    if (s == 0) {
      close_run(0, run_end);
      break;
    }
    auto* previous = const_cast<LatticeCandidate*>(candidate->paths[0].back);
    if (!adjacent(*previous->unit, *candidate->unit)) {
      close_run(s, run_end);
      run_end = s - 1;
    }
    candidate = previous;
  }
}

template <typename Traits>
void UnitSelectionSearch<Traits>::PrepareSlotProsody(size_t slot) const {
  // The prosody model of this system keeps nothing of the slot; the visited units are listed.
  for (const LatticeCandidate& candidate : slots_[slot].candidates) {
    if (candidate.visit_count != 0) FENRA_LOG_DEBUG("  unit %d", candidate.unit->head.unit_id);
  }
}

#define SEARCH_INSTANCE(Traits)                                                               \
  template bool UnitSelectionSearch<Traits>::NBestSearchLattice(LinguisticUtterance*, int);   \
  template bool UnitSelectionSearch<Traits>::DistinctNBestSearchLattice(LinguisticUtterance*, \
                                                                        int);                 \
  template bool UnitSelectionSearch<Traits>::PruningSearchLattice(LinguisticUtterance*);      \
  template bool UnitSelectionSearch<Traits>::MultiPassSearchLattice(LinguisticUtterance*,     \
                                                                    const TreeMap&);
SEARCH_INSTANCE(DVoiceTraits)
SEARCH_INSTANCE(ParameterizedDIVoiceTraits<kNumMfcc>)
#undef SEARCH_INSTANCE

}  // namespace speech::fenra
