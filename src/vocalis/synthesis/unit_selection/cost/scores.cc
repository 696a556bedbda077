#include "vocalis/synthesis/unit_selection/cost/scores.h"

#include <utility>

namespace speech::fenra {
namespace {

TreeMap RecordMap(const ScoreRecord& record) {
  TreeMap map;
  if (record.costs) map.SetVal("costs", Val(*record.costs));
  map.SetFloat("model_scale_factor", record.model_scale_factor);
  map.SetFloat("score", record.score);
  map.SetInt("id", record.id);
  if (!record.units.empty()) map.SetVal("units", ScoreRecordsValue(record.units));
  return map;
}

ScoreRecord RecordOf(const TreeMap& map) {
  ScoreRecord record;
  if (const Val* costs = map.Find("costs"); costs != nullptr && costs->AsMap() != nullptr) {
    record.costs = *costs->AsMap();
  }
  if (const Val* scale = map.Find("model_scale_factor"))
    record.model_scale_factor = scale->AsFloat();
  if (const Val* score = map.Find("score")) record.score = score->AsFloat();
  if (const Val* id = map.Find("id")) record.id = id->AsInt();
  if (const Val* units = map.Find("units")) record.units = ReadScoreRecords(*units);
  return record;
}

}  // namespace

Val ScoresValue(const Scores& scores) {
  std::vector<Val> pairs;
  pairs.reserve(scores.size());
  for (const Score& entry : scores) {
    pairs.emplace_back(std::vector<Val>{Val(entry.id), Val(entry.score)});
  }
  return Val(std::move(pairs));
}

Scores ReadScores(const Val& value) {
  Scores scores;
  scores.reserve(value.AsValList().size());
  for (const Val& pair : value.AsValList()) {
    const std::vector<Val>& parts = pair.AsValList();
    if (parts.size() != 2) continue;
    scores.push_back({parts[0].AsInt(), parts[1].AsFloat()});
  }
  return scores;
}

std::optional<Scores> FindScores(const TreeMap& features, std::string_view key) {
  const Val* value = features.Find(key);
  if (value == nullptr) return std::nullopt;
  return ReadScores(*value);
}

Val ScoreRecordsValue(const ScoreRecords& records) {
  std::vector<Val> maps;
  maps.reserve(records.size());
  for (const ScoreRecord& record : records) maps.emplace_back(RecordMap(record));
  return Val(std::move(maps));
}

ScoreRecords ReadScoreRecords(const Val& value) {
  ScoreRecords records;
  for (const Val& map : value.AsValList()) {
    if (map.AsMap() != nullptr) records.push_back(RecordOf(*map.AsMap()));
  }
  return records;
}

}  // namespace speech::fenra
