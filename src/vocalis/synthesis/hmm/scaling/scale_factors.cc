#include "vocalis/synthesis/hmm/scaling/scale_factors.h"

#include <cmath>
#include <cstdlib>

#include "vocalis/framework/file/simple_file_resource.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/file_utils.h"

namespace speech::fenra::hmm {
namespace {

// More states than any model has; an index beyond it is a damaged line.
constexpr long kMaxStateIndex = 1 << 16;
// The only state for which a coefficient "nan" or "inf" within a list is reported.
constexpr long kReportedInvalidState = 2;

struct ScaleLine {
  std::string name;
  std::string index;
  std::string values;
};

ScaleLine ParseLine(const std::string& line) {
  enum { kName, kIndex, kAfterIndex, kValues, kDone } state = kName;
  ScaleLine parsed;
  for (size_t i = 7; i < line.size() && state != kDone; ++i) {
    const char c = line[i];
    switch (state) {
      case kName:
        if (c == ' ' && i + 1 < line.size() && line[i + 1] == '-') {
          i += 2;  // The blank, the "-" and the character after them.
          state = kIndex;
        } else {
          parsed.name += c;
        }
        break;
      case kIndex:
        if (c == '}') {
          state = kAfterIndex;
        } else {
          parsed.index += c;
        }
        break;
      case kAfterIndex:
        if (c == '=' && line[i - 1] == '}') state = kValues;
        break;
      case kValues:
        if (c == ' ' || c == '\n' || c == '\r') {
          state = kDone;
        } else {
          parsed.values += c;
        }
        break;
      case kDone:
        break;
    }
  }
  return parsed;
}

void ReportInvalidValue(const std::string& value, const ScaleLine& line) {
  FENRA_LOG_ERROR("Invalid value (%s) in %s %s ", value.c_str(), line.name.c_str(),
                  line.index.c_str());
}

// One comma-separated coefficient of state `n`. A coefficient written "nan" or "inf" counts as 0
// and is reported only for state 2. Any other text that reads as no finite float ("-inf", "1e99")
// also counts as 0, reported for every state, so that the postfilter never scales by an infinite
// or undefined amount.
float ReadCoefficient(const std::string& piece, const ScaleLine& line, long n) {
  if (piece == "nan" || piece == "inf") {
    if (n == kReportedInvalidState) ReportInvalidValue(piece, line);
    return 0;
  }
  const auto x = static_cast<float>(std::strtod(piece.c_str(), nullptr));
  if (!std::isfinite(x)) {
    ReportInvalidValue(piece, line);
    return 0;
  }
  return x;
}

}  // namespace

bool LoadScaleFile(ScaleTable* table, const std::string& path) {
  auto file = tts::SimpleFileResource::Open(path);
  if (file == nullptr) {
    FENRA_LOG_ERROR("failed to open scale file %s for reading", path.c_str());
    return false;
  }
  ReadScaleLines(*file, table);
  return true;
}

void ReadScaleLines(tts::FileResource& file, ScaleTable* table) {
  std::string line;
  while (ReadLine(file, &line)) {
    if (line.empty() || line[0] != '{') continue;
    ScaleLine parsed = ParseLine(line);
    const long n = parsed.index.empty() ? 0 : std::strtol(parsed.index.c_str(), nullptr, 10);
    if (n < 0) continue;
    if (n >= kMaxStateIndex) {
      FENRA_LOG_ERROR("Invalid state index %s in %s", parsed.index.c_str(), parsed.name.c_str());
      continue;
    }
    if (parsed.values == "nan" || parsed.values == "inf") {
      ReportInvalidValue(parsed.values, parsed);
      parsed.values = "0.0";
    }
    std::vector<float> coefficients;
    size_t start = 0;
    while (start <= parsed.values.size()) {
      size_t end = parsed.values.find(',', start);
      if (end == std::string::npos) end = parsed.values.size();
      const std::string piece = parsed.values.substr(start, end - start);
      start = end + 1;
      if (piece.empty()) continue;
      coefficients.push_back(ReadCoefficient(piece, parsed, n));
    }
    std::vector<std::vector<float>>& rows = (*table)[parsed.name];
    if (rows.size() <= static_cast<size_t>(n)) rows.resize(n + 1);
    std::vector<float>& row = rows[n];
    if (row.size() < coefficients.size()) row.resize(coefficients.size(), 0);
    for (size_t k = 0; k < coefficients.size(); ++k) row[k] = coefficients[k];
  }
}

std::string ModelKeyFromLabel(const std::string& label, std::string* phone) {
  std::string key;
  phone->clear();
  bool copying = false;
  for (size_t i = 1; i < label.size() && label[i] != '='; ++i) {
    const char c = label[i];
    key += c;
    if (c == '-') {
      copying = true;
    } else if (c == '+') {
      copying = false;
    } else if (copying) {
      *phone += c;
    }
  }
  return key;
}

void AssignScaleRows(const ScaleTable& table, const ModelList& models,
                     std::vector<std::vector<float>>* rows) {
  size_t frame = 0;
  for (const auto& model : models.models) {
    std::string phone;
    const std::string key = ModelKeyFromLabel(model->name(), &phone);
    const std::vector<std::vector<float>>* entry = nullptr;
    if (phone != "sil") {
      const auto found = table.find(key);
      if (found != table.end()) {
        entry = &found->second;
      } else {
        FENRA_LOG_ERROR("No scale coefficients found for model '%s'", key.c_str());
      }
    }
    for (int k = 0; k < model->num_states(); ++k) {
      float value = 0;
      if (entry != nullptr && static_cast<size_t>(k) < entry->size() && !(*entry)[k].empty()) {
        value = (*entry)[k][0];
      }
      const uint32_t duration = model->state(k).duration;
      if (frame >= rows->size()) rows->resize(frame + duration);
      for (uint32_t i = 0; i < duration; ++i, ++frame) {
        // Rows the list already held may end inside this state.
        if (frame >= rows->size()) rows->resize(frame + 1);
        std::vector<float>& row = (*rows)[frame];
        if (row.empty()) {
          row.push_back(value);
        } else {
          row.resize(1);
        }
      }
    }
  }
}

}  // namespace speech::fenra::hmm
