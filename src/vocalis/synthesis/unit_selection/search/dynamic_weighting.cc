// The 1-best search with the cost components weighted anew for every slot: the components of
// every transition into a slot (its join features, then its candidate's target features) form
// the rows of a feature matrix, and the weights are the projection of a vector of ones onto the
// principal subspace of those rows.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/unit_selection/search/search_settings.h"
#include "vocalis/synthesis/unit_selection/search/unit_selection_search.h"

namespace speech::fenra {
namespace {

constexpr float kNoScore = std::numeric_limits<float>::max();
// How far a sum of components may stray from the cost it splits.
constexpr float kSumTolerance = 0.001f;
constexpr float kDefaultEigenvalueRatio = 0.9f;

using Matrix = Eigen::MatrixXf;
using Vector = Eigen::VectorXf;

std::vector<std::string> Names(const Val* list) {
  if (list == nullptr) return {};
  if (list->type() == Val::TYPE_STRING_LIST) return list->AsStringList();
  std::vector<std::string> names;
  for (const Val& name : list->AsValList()) names.push_back(name.AsString());
  return names;
}

// The projection onto the principal subspace of the rows of `features` (no mean removed) and its
// product with a vector of ones; nothing after an error when the decomposition fails. A `num_axes`
// of -1 takes as many axes as hold more than `ratio` of the eigenvalues' sum.
std::optional<Vector> ComputeFeatureWeights(const Matrix& features, int num_axes, float ratio,
                                            bool clamp, Matrix* projection) {
  const auto rows = static_cast<double>(features.rows());
  const auto scale = static_cast<float>(1.0 / rows);
  const Matrix second_moments = scale * (features.transpose() * features);
  Eigen::SelfAdjointEigenSolver<Matrix> solver(second_moments, Eigen::ComputeEigenvectors);
  if (solver.info() != Eigen::Success) {
    FENRA_LOG_ERROR("Eigen solver failed: %d", static_cast<int>(solver.info()));
    return std::nullopt;
  }
  const Vector& eigenvalues = solver.eigenvalues();  // Ascending.
  const int size = static_cast<int>(eigenvalues.size());
  if (num_axes == -1) {
    const float sum = eigenvalues.sum();
    num_axes = size;  // A ratio that the sum never exceeds keeps every axis.
    if (size == 0 || sum <= 0.0f) {
      num_axes = 1;
    } else {
      float running = 0.0f;
      for (int k = 1; k <= size; ++k) {
        running += eigenvalues[size - k];
        if (running > sum * ratio) {
          num_axes = k;
          break;
        }
      }
    }
  }
  FENRA_LOG_INFO("Including: %d eigenvector subspace.", num_axes);
  // A configured K beyond the number of features takes every axis.
  num_axes = std::clamp(num_axes, 1, size);
  const Matrix axes = solver.eigenvectors().rightCols(num_axes);
  *projection = axes * axes.transpose();
  Vector weights = *projection * Vector::Ones(size);
  if (clamp) weights = weights.cwiseMax(0.0f);
  return weights;
}

}  // namespace

template <typename Traits>
struct UnitSelectionSearch<Traits>::DynamicWeightingParameters {
  bool set_weights_to_one = false;
  bool clamp_negative_weights = false;
  bool use_cov_weights = false;
  float ratio = kDefaultEigenvalueRatio;
  int num_axes = -1;  // Automatic.
  std::vector<std::string> join_features;
  std::vector<std::string> target_features;
};

template <typename Traits>
bool UnitSelectionSearch<Traits>::ReadDynamicWeightingParameters(
    DynamicWeightingParameters* parameters) const {
  if (!IsSet(config_, "diag")) {
    FENRA_LOG_ERROR("Diag must be set to run DynamicWeightingSearchLattice.");
    return false;
  }
  const Val* section = config_.Find("dynamic_weighting_parameters");
  static const TreeMap* const kEmpty = new TreeMap;
  const TreeMap& settings =
      section != nullptr && section->AsMap() != nullptr ? *section->AsMap() : *kEmpty;
  if (IsSet(settings, "max_norm")) FENRA_LOG_WARNING("!!! THIS MODE HAS BEEN DISABLED.");
  parameters->set_weights_to_one = IsSet(settings, "set_weights_to_one");
  if (parameters->set_weights_to_one) FENRA_LOG_INFO("Overriding weights and setting them to one.");
  parameters->clamp_negative_weights = IsSet(settings, "clamp_negative_weights_to_zero");
  if (parameters->clamp_negative_weights) FENRA_LOG_INFO("Clamping negative weights to zero.");
  if (!settings.Contains("join_features")) {
    FENRA_LOG_ERROR("Missing parameter: dynamic_weighting_parameters.join_features");
    return false;
  }
  if (!settings.Contains("target_features")) {
    FENRA_LOG_ERROR("Missing parameter: dynamic_weighting_parameters.target_features.");
    return false;
  }
  parameters->join_features = Names(settings.Find("join_features"));
  parameters->target_features = Names(settings.Find("target_features"));
  // Without a feature the weights would come from a decomposition of nothing, and no axis could
  // be taken from it: the search is refused rather than run on an empty subspace.
  if (parameters->join_features.empty() && parameters->target_features.empty()) {
    FENRA_LOG_ERROR("Dynamic weighting needs at least one feature");
    return false;
  }
  if (const Val* ratio = settings.Find("cumulative_eigenvalues_ratio")) {
    parameters->ratio = ratio->AsFloat();
  }
  const Val* axes = settings.Find("K");
  if (axes != nullptr && axes->AsInt64() > 0) {
    parameters->num_axes = static_cast<int>(std::min<int64_t>(axes->AsInt64(), INT32_MAX));
  } else {
    if (axes != nullptr)
      FENRA_LOG_WARNING("K must be >= 1. Running cumulative eigenvalue ratio mode instead.");
    FENRA_LOG_INFO(
        "K will be automatically estimated to include %f of the sum of all the eigenvalues.",
        parameters->ratio);
  }
  parameters->use_cov_weights = IsSet(settings, "use_cov_weights");
  if (parameters->use_cov_weights) {
    FENRA_LOG_INFO("Using full covariance weight matrix to compute total score.");
  }
  return true;
}

template <typename Traits>
bool UnitSelectionSearch<Traits>::DynamicWeightingSearchLattice(LinguisticUtterance* utterance) {
  DynamicWeightingParameters parameters;
  if (!ReadDynamicWeightingParameters(&parameters)) return false;
  if (!FillLatticeSlots(utterance, 1)) return false;
  const auto num_join = static_cast<int>(parameters.join_features.size());
  const auto num_target = static_cast<int>(parameters.target_features.size());
  const int num_features = num_join + num_target;
  Matrix all_weights = Matrix::Constant(num_features, static_cast<int>(slots_.size()), -1.0f);

  LinguisticItem* item = utterance->specifications().head();
  for (size_t s = 0; s < slots_.size(); ++s, item = item->next()) {
    std::unordered_map<std::string, int> rows;
    std::optional<Matrix> features = BuildFeatureMatrix(s, *item, parameters, &rows);
    if (!features) return false;
    Matrix projection;
    std::optional<Vector> weights =
        ComputeFeatureWeights(*features, parameters.num_axes, parameters.ratio,
                              parameters.clamp_negative_weights, &projection);
    if (!weights) return false;
    if (parameters.set_weights_to_one) {
      weights = Vector::Ones(num_features);
      projection = Matrix::Identity(num_features, num_features);
    }
    all_weights.col(static_cast<int>(s)) = *weights;

    const auto score = [&](int row, LatticeCandidate* candidate, const LatticeCandidate* from,
                           float* best) {
      const Vector x = features->row(row).transpose();
      if (parameters.use_cov_weights) {
        ScoreWithWeightMatrix(projection, x, best, candidate, from);
      } else {
        ScoreWithWeights(*weights, x, num_join, num_target, best, candidate, from);
      }
    };
    int row = 0;
    if (s == 0) {
      for (LatticeCandidate& candidate : slots_[0].candidates) {
        float best = kNoScore;
        const int stored = rows[std::to_string(candidate.unit->head.unit_id)];
        if (stored != row) FENRA_LOG_ERROR("Row doesn't match: %d %d", row, stored);
        score(row++, &candidate, nullptr, &best);
      }
      continue;
    }
    for (LatticeCandidate& candidate : slots_[s].candidates) {
      float best = kNoScore;
      for (const LatticeCandidate& from : slots_[s - 1].candidates) {
        const int stored = rows[std::to_string(candidate.unit->head.unit_id) + " " +
                                std::to_string(from.unit->head.unit_id)];
        if (stored != row) {
          FENRA_LOG_ERROR("Rows don't match: %d %d", row, stored);
          return false;
        }
        score(row++, &candidate, &from, &best);
      }
    }
  }

  const LatticeCandidate* winner = Winner();
  if (winner == nullptr) return true;
  WritePath(utterance, *winner, 0, kBestPathKey, false, true);
  // The weights each slot used, beside its choice.
  item = utterance->specifications().tail();
  for (int s = static_cast<int>(slots_.size()) - 1; s >= 0; --s, item = item->prev()) {
    TreeMap* used =
        item->features().GetOrCreateSubMap(kBestPathKey)->GetOrCreateSubMap("dynamic_weights");
    for (int k = 0; k < num_join; ++k) {
      used->SetFloat(parameters.join_features[k], all_weights(k, s));
    }
    for (int k = 0; k < num_target; ++k) {
      used->SetFloat(parameters.target_features[k], all_weights(num_join + k, s));
    }
  }
  return true;
}

template <typename Traits>
std::optional<Eigen::MatrixXf> UnitSelectionSearch<Traits>::BuildFeatureMatrix(
    size_t slot, const LinguisticItem& item, const DynamicWeightingParameters& parameters,
    std::unordered_map<std::string, int>* rows) const {
  const auto num_join = static_cast<int>(parameters.join_features.size());
  const auto num_target = static_cast<int>(parameters.target_features.size());
  const std::vector<LatticeCandidate>& candidates = slots_[slot].candidates;
  const size_t predecessors = slot == 0 ? 1 : slots_[slot - 1].candidates.size();
  Matrix features = Matrix::Constant(static_cast<int>(candidates.size() * predecessors),
                                     num_join + num_target, -1.0f);
  const Val* diag = item.features().Find(kModelScoresDiagKey);
  const ScoreRecords records = diag == nullptr ? ScoreRecords() : ReadScoreRecords(*diag);
  const float basetype_cost = SlotBasetypeCost(slot);
  int row = 0;
  std::vector<float> target;
  std::vector<float> join;
  for (const LatticeCandidate& candidate : candidates) {
    TargetFeatureValues(records, candidate, parameters.target_features, &target);
    if (slot == 0) {
      (*rows)[std::to_string(candidate.unit->head.unit_id)] = row;
      features.row(row).head(num_join).setZero();
      for (int k = 0; k < num_target; ++k) features(row, num_join + k) = target[k];
      ++row;
      continue;
    }
    for (const LatticeCandidate& from : slots_[slot - 1].candidates) {
      if (!JoinFeatureValues(*from.unit, *candidate.unit, static_cast<int>(slot), basetype_cost,
                             parameters.join_features, &join)) {
        return std::nullopt;
      }
      if (candidate.target_cost != 0.0f || from.target_cost != 0.0f) {
        const float prosody =
            ComputeProsodyCost(*from.unit, *candidate.unit, static_cast<int>(slot), nullptr);
        if (prosody != 0.0f) FENRA_LOG_ERROR("Prosody cost expected to be zero: %f", prosody);
      }
      (*rows)[std::to_string(candidate.unit->head.unit_id) + " " +
              std::to_string(from.unit->head.unit_id)] = row;
      for (int k = 0; k < num_join; ++k) features(row, k) = join[k];
      for (int k = 0; k < num_target; ++k) features(row, num_join + k) = target[k];
      ++row;
    }
  }
  return features;
}

template <typename Traits>
void UnitSelectionSearch<Traits>::TargetFeatureValues(const ScoreRecords& records,
                                                      const LatticeCandidate& candidate,
                                                      const std::vector<std::string>& names,
                                                      std::vector<float>* values) const {
  // The first record of the candidate's model explains its target cost (a model has one record);
  // features that it lacks count 0. A candidate whose model has no record at all (no diagnostics,
  // or a fixed unit of an unscored model) gets zeros too: the matrix's fill value -1 would enter
  // the weights and the score as a negative cost, making such a candidate cheaper.
  values->assign(names.size(), 0.0f);
  const auto record = std::find_if(records.begin(), records.end(), [&](const ScoreRecord& r) {
    return static_cast<uint32_t>(r.id) == candidate.unit->head.model_id;
  });
  float sum = 0.0f;
  if (record != records.end()) {
    for (size_t k = 0; k < names.size(); ++k) {
      const Val* value = record->costs ? record->costs->Find(names[k]) : nullptr;
      if (value == nullptr) {
        FENRA_LOG_ERROR("Feature '%s' not defined", names[k].c_str());
        continue;
      }
      (*values)[k] = value->AsFloat();
      sum += (*values)[k];
    }
  }
  if (std::fabs(sum - candidate.target_cost) > kSumTolerance) {
    FENRA_LOG_WARNING("Target cost doesn't match: %f %f", sum, candidate.target_cost);
  }
}

template <typename Traits>
bool UnitSelectionSearch<Traits>::JoinFeatureValues(const Unit& previous, const Unit& current,
                                                    int slot, float basetype_cost,
                                                    const std::vector<std::string>& names,
                                                    std::vector<float>* values) const {
  TreeMap components;
  const float join = ComputeJoinCost(previous, current, slot, basetype_cost, &components);
  values->assign(names.size(), 0.0f);
  float sum = 0.0f;
  for (size_t k = 0; k < names.size(); ++k) {
    const Val* value = components.FindAtPath(names[k]);
    if (value != nullptr) (*values)[k] = value->AsFloat();
    sum += (*values)[k];
  }
  if (std::fabs(sum - join) > kSumTolerance) {
    FENRA_LOG_ERROR("Join cost doesn't match: %f %f", sum, join);
    return false;
  }
  return true;
}

template <typename Traits>
void UnitSelectionSearch<Traits>::ScoreWithWeights(const Eigen::VectorXf& weights,
                                                   const Eigen::VectorXf& x, int num_join,
                                                   int num_target, float* best,
                                                   LatticeCandidate* candidate,
                                                   const LatticeCandidate* from) const {
  const float join = weights.head(num_join).dot(x.head(num_join));
  const float target = weights.tail(num_target).dot(x.tail(num_target));
  const float whole = weights.dot(x);
  if (std::fabs(whole - join - target) > kSumTolerance) {
    FENRA_LOG_WARNING("Total score unequal join score plus target score: %f != %f + %f", whole,
                      join, target);
  }
  const float total = target + join + (from == nullptr ? 0.0f : from->paths[0].total);
  if (total < *best) {
    *best = total;
    LatticePath& path = candidate->paths[0];
    if (from != nullptr) path.back = from;
    path.total = total;
    path.join = join;
    path.prosody = 0.0f;
    candidate->target_cost = target;
  }
}

template <typename Traits>
void UnitSelectionSearch<Traits>::ScoreWithWeightMatrix(const Eigen::MatrixXf& projection,
                                                        const Eigen::VectorXf& x, float* best,
                                                        LatticeCandidate* candidate,
                                                        const LatticeCandidate* from) const {
  Vector roots(x.size());
  for (int i = 0; i < x.size(); ++i) {
    if (x[i] < 0.0f) FENRA_LOG_ERROR("c has a negative value:%f", x[i]);
    // A negative cost has no root; it counts as nothing rather than poisoning the score.
    roots[i] = x[i] > 0.0f ? std::sqrt(x[i]) : 0.0f;
  }
  const float score = x.size() == 0 ? 0.0f : roots.dot(projection * roots);
  if (score < 0.0f) FENRA_LOG_ERROR("Total score is negative: %f", score);
  const float total = score + (from == nullptr ? 0.0f : from->paths[0].total);
  if (total < *best) {
    *best = total;
    LatticePath& path = candidate->paths[0];
    if (from != nullptr) path.back = from;
    path.total = total;
    path.join = -1.0f;
    path.prosody = 0.0f;
    candidate->target_cost = -1.0f;
  }
}

template bool UnitSelectionSearch<DVoiceTraits>::DynamicWeightingSearchLattice(
    LinguisticUtterance*);
template bool UnitSelectionSearch<
    ParameterizedDIVoiceTraits<kNumMfcc>>::DynamicWeightingSearchLattice(LinguisticUtterance*);

}  // namespace speech::fenra
