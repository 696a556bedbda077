#include "vocalis/synthesis/unit_selection/core/distance_table.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/byte_quantizer.h"
#include "vocalis/synthesis/common/file_utils.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra {
namespace {

constexpr int kLeastBytesPerValue = 2;  // A digit and a separator.

}  // namespace

void DistanceTable::Allocate(uint32_t n, const std::string& name) {
  if (n == 0) return;
  rows_.assign(n, {});
  for (uint32_t i = 0; i < n; ++i) rows_[i].assign(n - 1 - i, 0.0f);
  n_ = n;
  name_ = name;
}

bool DistanceTable::Read(tts::FileResource& file) {
  const std::string token = ReadToken(file);
  if (token != "<TABLE>") {
    FENRA_LOG_ERROR("Error in reading voice file. Expected '<TABLE>', got '%s'", token.c_str());
    return false;
  }
  const std::string name = ReadToken(file);
  const std::string count_text = ReadToken(file);
  const int64_t count = IsIntString(count_text) ? StringToInt64(count_text) : -1;
  // A count that the rest of the file cannot hold is refused before its rows, which grow with the
  // square of the count, are allocated.
  const int64_t values = count > 0 ? count * (count - 1) / 2 : 0;
  if (count < 0 || count > UINT32_MAX || values > file.remaining() / kLeastBytesPerValue) {
    FENRA_LOG_ERROR("Distance table %s: %s items do not fit in the file", name.c_str(),
                    count_text.c_str());
    return false;
  }
  Allocate(static_cast<uint32_t>(count), name);
  for (uint32_t i = 0; i + 1 < n_; ++i) {
    for (float& distance : rows_[i]) distance = static_cast<float>(StringToDouble(ReadToken(file)));
  }
  ReadToken(file);  // "<END_TABLE>".
  return true;
}

void DistanceTable::Quantise(float scale) {
  for (std::vector<float>& row : rows_) {
    for (float& distance : row) distance = QuantizeRoundTrip(distance, scale);
  }
}

float DistanceTable::Distance(uint32_t i, uint32_t j) const {
  if (i > j) std::swap(i, j);
  return rows_[i][j - i - 1];
}

void DistanceTable::Write(tts::FileResource& file) const {
  file.Printf("   <TABLE> %s %d\n", name_.c_str(), static_cast<int>(n_));
  for (uint32_t i = 0; i + 1 < n_; ++i) {
    for (float distance : rows_[i]) file.Printf("%5.2f ", distance);
    file.Printf("\n");
  }
  file.Printf("   <END_TABLE>\n");
}

std::unique_ptr<DistanceTables> ReadDistanceTables(tts::FileResource& file, int64_t count) {
  auto tables = std::make_unique<DistanceTables>();
  for (int64_t t = 0; t < count; ++t) {
    const bool at_end = file.remaining() == 0;
    DistanceTable table;
    table.Read(file);
    table.Quantise(DistanceTable::kQuantisationScale);
    const std::string name = table.name();
    (*tables)[name] = std::move(table);
    // Every further table would be an empty one under "?", which is stored already.
    if (at_end) break;
  }
  return tables;
}

void WriteDistanceTables(const DistanceTables& tables, tts::FileResource& file) {
  file.Printf("<DISTANCE_TABLES> %d\n", static_cast<int>(tables.size()));
  for (const auto& [name, table] : tables) table.Write(file);
  file.Printf("<END_DISTANCE_TABLES>\n");
}

bool DiphoneFallback::Init() {
  if (!params_->Contains("unit_type") || !params_->Contains("phoneme_fallback_map")) return false;
  is_diphone_ = params_->Get("unit_type").AsString() == "diphone";
  ready_ = true;
  return true;
}

void DiphoneFallback::Expand(const std::string& phone, std::vector<std::string>* out) const {
  out->push_back(phone);
  const Val* map = params_->Find("phoneme_fallback_map");
  if (map == nullptr || map->AsMap() == nullptr) return;
  const Val* fallbacks = map->AsMap()->Find(phone);
  if (fallbacks == nullptr || fallbacks->type() != Val::TYPE_STRING_LIST) return;
  for (const std::string& fallback : fallbacks->AsStringList()) out->push_back(fallback);
}

bool DiphoneFallback::GetFallbacks(const std::string& name, std::vector<std::string>* out) const {
  std::vector<std::string> pieces;
  for (std::string& piece : SplitString(name, '-')) {
    if (!piece.empty()) pieces.push_back(std::move(piece));
  }
  if (pieces.size() != 2) {
    FENRA_LOG_ERROR("Current unit is not a diphone (%s)", name.c_str());
    return false;
  }
  std::vector<std::string> left;
  std::vector<std::string> right;
  Expand(pieces[0], &left);
  Expand(pieces[1], &right);
  out->clear();
  for (const std::string& l : left) {
    for (const std::string& r : right) out->push_back(l + "-" + r);
  }
  return true;
}

}  // namespace speech::fenra
