#include "pictor/stabilize/motion/models/camera_motion.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "base/strings.h"
#include "pictor/stabilize/motion/models/mixture_models.h"

namespace video::stabilization {
namespace {

// Where a CameraMotion keeps the model of one kind.
template <typename ModelType>
struct ModelField {
  using Model = ModelType;
  using Adapter = ModelAdapter<Model>;

  bool Has(const CameraMotion& motion) const { return (motion.*has)(); }
  const Model& Get(const CameraMotion& motion) const { return (motion.*get)(); }
  void Set(const Model& model, CameraMotion* motion) const { *(motion->*get_mutable)() = model; }

  bool (CameraMotion::*has)() const;
  const Model& (CameraMotion::*get)() const;
  Model* (CameraMotion::*get_mutable)();
};

#define MODEL_FIELD(name) \
  { &CameraMotion::has_##name, &CameraMotion::name, &CameraMotion::mutable_##name }
constexpr ModelField<TranslationModel> kTranslation = MODEL_FIELD(translation);
constexpr ModelField<SimilarityModel> kSimilarity = MODEL_FIELD(similarity);
constexpr ModelField<LinearSimilarityModel> kLinearSimilarity = MODEL_FIELD(linear_similarity);
constexpr ModelField<AffineModel> kAffine = MODEL_FIELD(affine);
constexpr ModelField<Homography> kHomography = MODEL_FIELD(homography);
#undef MODEL_FIELD

// All but the mixture.
template <typename Visitor>
void ForEachModelField(Visitor visit) {
  visit(kTranslation);
  visit(kSimilarity);
  visit(kLinearSimilarity);
  visit(kAffine);
  visit(kHomography);
}

// The inverse of the chain of all motions but the first, unless a motion lacks the model, cannot
// invert it or is of a type worse than `worst_type`.
template <typename Model>
std::optional<Model> InverseOfChain(const ModelField<Model>& field,
                                    const std::vector<CameraMotion>& motions,
                                    CameraMotion::Type worst_type) {
  if (!field.Has(motions[0])) return std::nullopt;
  Model chain;
  for (size_t i = 1; i < motions.size(); ++i) {
    if (motions[i].type() > worst_type || !field.Has(motions[i])) return std::nullopt;
    const std::optional<Model> inverse = ModelAdapter<Model>::TryInvert(field.Get(motions[i]));
    if (!inverse) return std::nullopt;
    chain = ModelAdapter<Model>::Compose(*inverse, chain);
  }
  return chain;
}

template <typename Transform>
void SubtractFromFeatures(Transform transform, RegionFlowFeatureList* list) {
  for (RegionFlowFeature& feature : *list->mutable_feature()) {
    const Vector2f location{feature.x(), feature.y()};
    const Vector2f camera_flow = transform(location) - location;
    feature.set_dx(feature.dx() - camera_flow.x);
    feature.set_dy(feature.dy() - camera_flow.y);
  }
}

}  // namespace

void CameraMotionToTranslation(const CameraMotion& motion, TranslationModel* model) {
  *model = motion.translation();
}

void CameraMotionToLinearSimilarity(const CameraMotion& motion, LinearSimilarityModel* model) {
  *model = motion.has_linear_similarity() ? motion.linear_similarity()
                                          : LinearSimilarityAdapter::From(motion.translation());
}

void CameraMotionToAffine(const CameraMotion& motion, AffineModel* model) {
  LinearSimilarityModel simpler;
  CameraMotionToLinearSimilarity(motion, &simpler);
  *model = motion.has_affine() ? motion.affine() : AffineAdapter::From(simpler);
}

void CameraMotionToHomography(const CameraMotion& motion, Homography* model) {
  AffineModel simpler;
  CameraMotionToAffine(motion, &simpler);
  *model = motion.has_homography() ? motion.homography() : HomographyAdapter::From(simpler);
}

void CameraMotionToMixtureHomography(const CameraMotion& motion, MixtureHomography* mixture) {
  *mixture = motion.mixture_homography();
  if (!motion.has_mixture_homography()) CameraMotionToHomography(motion, mixture->add_model());
}

CameraMotion ComposeCameraMotions(const CameraMotion& lhs, const CameraMotion& rhs) {
  CHECK_EQ(lhs.frame_width(), rhs.frame_width());
  CHECK_EQ(lhs.frame_height(), rhs.frame_height());
  CameraMotion result;
  result.set_frame_width(lhs.frame_width());
  result.set_frame_height(lhs.frame_height());

  ForEachModelField([&](auto field) {
    if (!field.Has(lhs) && !field.Has(rhs)) return;
    field.Set(decltype(field)::Adapter::Compose(field.Get(lhs), field.Get(rhs)), &result);
  });
  LOG_IF(ERROR, lhs.has_mixture_homography() || rhs.has_mixture_homography())
      << "Mixture homographies are not closed under composition.";

  const auto larger = [&](auto get) { return std::max((lhs.*get)(), (rhs.*get)()); };
  const auto smaller = [&](auto get) { return std::min((lhs.*get)(), (rhs.*get)()); };
  result.set_type(larger(&CameraMotion::type));
  result.set_average_magnitude(larger(&CameraMotion::average_magnitude));
  result.set_translation_variance(larger(&CameraMotion::translation_variance));
  result.set_average_homography_error(larger(&CameraMotion::average_homography_error));
  result.set_timestamp_usec(larger(&CameraMotion::timestamp_usec));
  result.set_similarity_inlier_ratio(smaller(&CameraMotion::similarity_inlier_ratio));
  result.set_similarity_strict_inlier_ratio(smaller(&CameraMotion::similarity_strict_inlier_ratio));
  result.set_homography_inlier_coverage(smaller(&CameraMotion::homography_inlier_coverage));
  result.set_homography_strict_inlier_coverage(
      smaller(&CameraMotion::homography_strict_inlier_coverage));
  result.set_flags(lhs.flags() | rhs.flags());
  result.set_match_frame(lhs.match_frame() + rhs.match_frame());
  return result;
}

CameraMotion InvertCameraMotion(const CameraMotion& motion) {
  CameraMotion result = motion;
  ForEachModelField([&](auto field) {
    if (field.Has(motion)) field.Set(decltype(field)::Adapter::Invert(field.Get(motion)), &result);
  });
  LOG_IF(ERROR, motion.has_mixture_homography())
      << "Mixture homographies are not closed under inversion.";
  return result;
}

CameraMotion RefineCameraMotion(const std::vector<CameraMotion>& motions) {
  if (motions.size() < 2) {
    LOG(ERROR) << "Not enough camera motions for refinement.";
    return {};
  }
  CameraMotion result = motions[0];
  for (size_t i = 1; i < motions.size(); ++i) {
    if (motions[i].has_mixture_homography()) {
      LOG(ERROR) << "This function cannot operate on mixtures; which are not closed under "
                 << "composition.";
      return result;
    }
    LOG_IF(FATAL, !CameraMotion::Type_IsValid(motions[i].type())) << "Unknown CameraMotion::type.";
  }

  constexpr float kMinDeterminant = 0.01f;
  if (const auto chain = InverseOfChain(kTranslation, motions, CameraMotion::UNSTABLE)) {
    kTranslation.Set(*chain, &result);
  }
  if (const auto chain = InverseOfChain(kLinearSimilarity, motions, CameraMotion::UNSTABLE_SIM);
      chain && Vector2f{chain->a(), chain->b()}.Norm2() > kMinDeterminant) {
    kLinearSimilarity.Set(*chain, &result);
  }
  if (const auto chain = InverseOfChain(kHomography, motions, CameraMotion::UNSTABLE_HOMOG);
      chain && HomographyAdapter::Determinant(*chain) > kMinDeterminant) {
    kHomography.Set(*chain, &result);
  }
  return result;
}

void SubtractCameraMotionFromFeatures(const std::vector<CameraMotion>& camera_motions,
                                      std::vector<RegionFlowFeatureList*>* feature_lists) {
  CHECK_NOTNULL(feature_lists);
  CHECK_GE(camera_motions.size(), feature_lists->size());
  if (feature_lists->empty()) return;

  // The stored row sigma is a fraction of the frame height, as the estimation built its weights
  // with; read as rows it would give every row to its nearest model alone. A frame whose mixture
  // does not have the first one's models is read through its homography, which the weights of
  // the first frame cannot blend.
  std::optional<MixtureRowWeights> row_weights;
  if (const int num_models = camera_motions[0].mixture_homography().model_size(); num_models > 0) {
    const int rows = feature_lists->front()->frame_height();
    row_weights.emplace(rows, 0, camera_motions[0].mixture_row_sigma() * rows, 1, num_models);
  }

  for (size_t i = 0; i < feature_lists->size(); ++i) {
    const MixtureHomography& mixture = camera_motions[i].mixture_homography();
    const bool use_mixture = row_weights && mixture.model_size() == row_weights->NumModels();
    Homography homography;
    CameraMotionToHomography(camera_motions[i], &homography);
    SubtractFromFeatures(
        [&](Vector2f point) {
          if (!use_mixture) return HomographyAdapter::TransformPoint(homography, point);
          const float* weights = row_weights->RowWeightsBoundChecked(point.y);
          return MixtureHomographyAdapter::TransformPoint(mixture, weights, point);
        },
        (*feature_lists)[i]);
  }
}

std::string CameraMotionFlagsToString(const CameraMotion& motion) {
  const std::pair<CameraMotion::Flags, std::string> texts[] = {
      {CameraMotion::FLAG_SHOT_BOUNDARY, "SHOT_BOUNDARY|"},
      {CameraMotion::FLAG_BLURRY_FRAME,
       base::FormatToString("BLURRY_FRAME %.2f|", motion.blurriness())},
      {CameraMotion::FLAG_MAJOR_OVERLAY, "MAJOR_OVERLAY|"},
      {CameraMotion::FLAG_SHARP_FRAME, "SHARP_FRAME|"},
      {CameraMotion::FLAG_SHOT_FADE, "SHOT_FADE|"},
      {CameraMotion::FLAG_DUPLICATED, "DUPLICATED|"}};
  std::string result;
  for (const auto& [flag, text] : texts) {
    if (HasFlag(motion, flag)) result += text;
  }
  return result;
}

float InlierCoverage(const CameraMotion& motion, bool homography_only) {
  const auto& blocks = motion.mixture_inlier_coverage();
  if (homography_only || blocks.empty()) {
    return motion.has_homography() ? motion.homography_inlier_coverage() : 1.0f;
  }
  return std::accumulate(blocks.begin(), blocks.end(), 0.0f) / blocks.size();
}

void CopyFeatureListDataToCameraMotion(const RegionFlowFeatureList& list, CameraMotion* motion) {
  motion->set_blur_score(list.blur_score());
  motion->set_frac_long_features_rejected(list.frac_long_features_rejected());
  motion->set_timestamp_usec(list.timestamp_usec());
  motion->set_match_frame(list.match_frame());
  motion->set_frame_width(list.frame_width());
  motion->set_frame_height(list.frame_height());
}

void ResetToIdentity(CameraMotion* motion, bool consider_valid) {
  ForEachModelField([&](auto field) {
    if (field.Has(*motion)) field.Set({}, motion);
  });
  if (motion->has_mixture_homography()) {
    for (Homography& model : *motion->mutable_mixture_homography()->mutable_model()) model.Clear();
  }
  motion->set_type(consider_valid ? CameraMotion::VALID : CameraMotion::INVALID);
}

void ResetToTranslation(const TranslationModel& model, CameraMotion* motion) {
  if (motion->has_translation()) kTranslation.Set(model, motion);
  ResetToSimilarity(LinearSimilarityAdapter::From(model), motion);
  motion->set_type(CameraMotion::UNSTABLE);
}

void ResetToSimilarity(const LinearSimilarityModel& model, CameraMotion* motion) {
  if (motion->has_similarity()) kSimilarity.Set(SimilarityAdapter::From(model), motion);
  if (motion->has_linear_similarity()) kLinearSimilarity.Set(model, motion);
  if (motion->has_affine()) kAffine.Set(AffineAdapter::From(model), motion);
  ResetToHomography(HomographyAdapter::From(model), false, motion);
  motion->set_type(CameraMotion::UNSTABLE_SIM);
}

void ResetToHomography(const Homography& model, bool set_type, CameraMotion* motion) {
  if (motion->has_homography()) kHomography.Set(model, motion);
  if (motion->has_mixture_homography()) {
    MixtureHomography* mixture = motion->mutable_mixture_homography();
    for (Homography& entry : *mixture->mutable_model()) entry = model;
    mixture->set_variation(MixtureHomography::VARY_NONE);
  }
  if (set_type) motion->set_type(CameraMotion::UNSTABLE_HOMOG);
}

}  // namespace video::stabilization
