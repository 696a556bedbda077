// The candidates that a target cost leaves on a target item for the search: scored models
// ("model_scores", best first) or units ("unit_scores"), and the records that explain each score
// ("model_scores_diag").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vocalis/synthesis/common/tree_map.h"

namespace speech::fenra {

// A model or unit id with its target cost.
struct Score {
  int32_t id = 0;
  float score = 0.0f;
};
using Scores = std::vector<Score>;

// Stored as a list of (id, score) pairs.
Val ScoresValue(const Scores& scores);
// The pairs of a value that ScoresValue made; pairs of another shape are skipped.
Scores ReadScores(const Val& value);
// The item's list under `key`, or nothing when it has none.
std::optional<Scores> FindScores(const TreeMap& features, std::string_view key);

// Why one model or unit got its score: its cost components (none when the cost gave none).
struct ScoreRecord {
  std::optional<TreeMap> costs;
  float model_scale_factor = 1.0f;
  float score = 0.0f;
  int32_t id = 0;  // A model id, or a unit id in a unit record.
  std::vector<ScoreRecord> units;
};
using ScoreRecords = std::vector<ScoreRecord>;

inline constexpr char kModelScoresKey[] = "model_scores";
inline constexpr char kModelCutoffKey[] = "model_cutoff";
inline constexpr char kUnitScoresKey[] = "unit_scores";
inline constexpr char kModelScoresDiagKey[] = "model_scores_diag";

// Stored as a list of maps: "costs", "model_scale_factor", "score", "id" and "units".
Val ScoreRecordsValue(const ScoreRecords& records);
ScoreRecords ReadScoreRecords(const Val& value);

}  // namespace speech::fenra
