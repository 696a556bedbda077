#include "vocalis/synthesis/hmm/synthesis/f0_generator.h"

#include <cmath>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/models/model.h"
#include "vocalis/synthesis/hmm/setup/model_setup.h"

namespace speech::fenra::hmm {
namespace {

// Copy-prosody targets stay clear of the utterance's first and last 35 ms.
constexpr float kTargetMarginSeconds = 0.035f;

// Positions (frames) and values of a piecewise-linear contour.
struct Points {
  std::vector<float> positions;
  std::vector<float> values;

  void Add(float position, float value) {
    positions.push_back(position);
    values.push_back(value);
  }
  size_t size() const { return positions.size(); }
  float At(float x) const { return InterpolateLinear(positions, values, x); }
};

// The item's F0 target of `key`; 0 when absent or below the lowest F0.
float TargetValue(const TreeMap& features, const char* key) {
  const Val* value = features.Find(key);
  const float hz = value != nullptr ? value->AsFloat() : 0.0f;
  return hz < kLowestF0 ? 0.0f : hz;
}

float OptionFloat(const TreeMap* options, const char* key, float fallback) {
  const Val* value = options != nullptr ? options->Find(key) : nullptr;
  return value != nullptr ? value->AsFloat() : fallback;
}

int VoicedFrames(const BitVector& voiced, int first, int count) {
  int n = 0;
  for (int t = first; t < first + count; ++t) n += voiced.Get(t);
  return n;
}

// The points of the target contour: the items' own targets where the model copies F0, the model
// contour elsewhere.
Points TargetPoints(const F0Input& input) {
  Points points;
  std::vector<float> basic;
  int row = 0;
  int s = 0;
  const LinguisticItem* item = input.utterance->specifications().head();
  for (const auto& model : input.models->models) {
    const int n = model->total_duration();
    const Val* uf = item != nullptr ? item->Find("uf") : nullptr;
    if ((model->copycat_mode() & kMorphF0) != 0) {
      const TreeMap empty;
      const TreeMap& features = uf != nullptr && uf->AsMap() != nullptr ? *uf->AsMap() : empty;
      const float nf = static_cast<float>(n);
      const struct {
        float position;
        float value;
      } targets[] = {
          {s + nf / 6, TargetValue(features, "val_f0_first")},
          // Placed a quarter in, a sixth of a frame late, where the stored targets were taken.
          {s + 1.0f / 6 + nf * 0.25f, TargetValue(features, "val_f0_leftmid")},
          {s + nf / 2, TargetValue(features, "val_f0_mid")},
          {s + 2 * nf / 3, TargetValue(features, "val_f0_rightmid")},
          {s + 5 * nf / 6, TargetValue(features, "val_f0_last")},
      };
      for (const auto& target : targets) {
        if (target.value != 0) points.Add(target.position, target.value);
      }
      row += VoicedFrames(*input.voiced, s, n);
    } else {
      basic.resize(n);
      BasicF0(input, s, n, &row, basic.data());
      for (int t = 0; t < n; ++t) {
        if (basic[t] >= kLowestF0) points.Add(static_cast<float>(s + t), basic[t]);
      }
    }
    s += n;
    if (item != nullptr) item = item->next();
  }
  return points;
}

}  // namespace

void BasicF0(const F0Input& input, int first, int count, int* row, float* out) {
  const SynthesisControlParams& control = *input.control;
  for (int i = 0; i < count; ++i) {
    const int t = first + i;
    if (!input.voiced->Get(t)) {
      out[i] = 0;
      continue;
    }
    const int r = input.continuous_lf0 ? t : (*row)++;
    out[i] =
        control.add_f0 + control.multiply_f0 * std::exp(input.lf0->par[r * input.lf0->static_dim]);
  }
}

void ApplyF0Emphasis(const F0Input& input, std::vector<float>* contour) {
  Points points;
  points.Add(0, 1.0f);
  int s = 0;
  bool inside = false;
  const LinguisticItem* item = input.utterance->specifications().head();
  for (const auto& model : input.models->models) {
    if (item == nullptr) break;
    const int n = model->total_duration();
    const float centre = s + n / 2.0f;
    const Val* uf = item->Find("uf");
    const TreeMap* features = uf != nullptr ? uf->AsMap() : nullptr;
    if (features == nullptr) {
      if (!inside) points.Add(centre, 1.0f);
    } else if (const Val* emphasis = features->Find("f0emph")) {
      const TreeMap* map = emphasis->AsMap();
      const Val* factor = map != nullptr ? map->Find("factor") : nullptr;
      points.Add(centre, factor != nullptr ? factor->AsFloat() : 1.0f);
      if (map != nullptr && map->Contains("start_word")) {
        inside = true;
      } else if (map != nullptr && map->Contains("end_word")) {
        inside = false;
      }
    }
    s += n;
    item = item->next();
  }
  points.Add(static_cast<float>(input.frames - 1), 1.0f);
  for (int t = 0; t < input.frames; ++t) {
    // Emphasis only raises F0.
    (*contour)[t] *= std::max(points.At(static_cast<float>(t)), 1.0f);
  }
}

bool GenerateF0(const F0Input& input, const TreeMap* options, std::vector<float>* f0) {
  const int frames = input.frames;
  f0->assign(frames, 0);
  int row = 0;
  BasicF0(input, 0, frames, &row, f0->data());
  const Val* copycat = options != nullptr ? options->Find("copycat") : nullptr;
  if (copycat == nullptr || !copycat->AsBool()) return true;

  Points points = TargetPoints(input);
  std::vector<float> target(frames);
  if (static_cast<int>(points.size()) == frames) {
    target = points.values;
  } else {
    if (points.size() == 0) points.Add(kLowestF0, kLowestF0);
    for (int t = 0; t < frames; ++t) target[t] = points.At(static_cast<float>(t));
  }
  ApplyF0Emphasis(input, &target);
  const int margin = static_cast<int>(input.control->sample_rate * kTargetMarginSeconds /
                                      input.control->frame_period);
  for (int t = 0; t < frames; ++t) {
    const bool kept =
        input.voiced->Get(t) && t >= margin && t <= frames - margin && target[t] >= kLowestF0;
    if (!kept) target[t] = 0;
  }

  const float alpha_e = OptionFloat(options, "f0_alpha_e", 1);
  const float alpha_m = OptionFloat(options, "f0_alpha_m", 1);
  if (!(alpha_e >= 0 && alpha_e <= 1 && alpha_m >= 0 && alpha_m <= 1)) {
    FENRA_LOG_ERROR("HMM f0 generator: Incorrect values of '0 <= alpha <= 1'");
    return false;
  }
  double sum_basic = 0;
  double sum_target = 0;
  int voiced = 0;
  for (int t = 0; t < frames; ++t) {
    if (!input.voiced->Get(t)) continue;
    sum_basic += (*f0)[t];
    sum_target += target[t];
    ++voiced;
  }
  if (voiced == 0) return true;
  const float mean_basic = static_cast<float>(sum_basic / voiced);
  const float mean_target = static_cast<float>(sum_target / voiced);
  for (int t = 0; t < frames; ++t) {
    if (!input.voiced->Get(t)) continue;
    const float basic_deviation = (*f0)[t] - mean_basic;
    const float target_deviation = target[t] - mean_target;
    const float value = mean_basic + alpha_m * (mean_target - mean_basic) + basic_deviation +
                        alpha_e * (target_deviation - basic_deviation);
    (*f0)[t] = value < kLowestF0 ? 0.0f : value;
  }
  return true;
}

}  // namespace speech::fenra::hmm
