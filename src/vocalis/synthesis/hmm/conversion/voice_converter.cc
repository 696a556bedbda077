#include "vocalis/synthesis/hmm/conversion/voice_converter.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/hmm/conversion/transform_math.h"
#include "vocalis/synthesis/hmm/streams/model_type.h"

namespace speech::fenra::hmm {

std::string RegressionClassMapping::Key(int model_type, int state_index, int stream,
                                        int pdf_index) {
  std::string key = std::string(ModelTypeName(model_type)) + "_s" +
                    std::to_string(state_index + 2) + "_untied_" + std::to_string(pdf_index + 1);
  if (stream >= 0) key += "-" + std::to_string(stream);
  return key;
}

int RegressionClassMapping::FindTransform(const HmmTransform& transforms, int model_type,
                                          int state_index, int stream, int pdf_index) const {
  const std::string key = Key(model_type, state_index, stream, pdf_index);
  uint32_t regression_class;
  if (mapping_ == nullptr || !mapping_->Find(key, &regression_class)) {
    FENRA_LOG_ERROR("No transforms for \"%s\"!", key.c_str());
    return -1;
  }
  if (regression_class >= static_cast<uint32_t>(transforms.classes_to_xforms_size())) {
    FENRA_LOG_ERROR("Invalid regression class ID: %d (total number of regression classes is %d)!",
                    static_cast<int>(regression_class), transforms.classes_to_xforms_size());
    return -1;
  }
  const uint32_t transform = transforms.classes_to_xforms(static_cast<int>(regression_class));
  if (transform > static_cast<uint32_t>(transforms.transforms_size())) {
    FENRA_LOG_ERROR("Invalid transform ID: %d (total number of transforms is %d)!",
                    static_cast<int>(transform), transforms.transforms_size());
    return -1;
  }
  return static_cast<int>(transform);
}

VoiceConverter::VoiceConverter(const SynthesisControlParams* params,
                               const SpeechMorphingTransform* transform,
                               const MarisaKeyValueTrie* mapping)
    : params_(params), transform_(transform), mapping_(mapping) {}

bool VoiceConverter::Initialize() {
  if (transform_ == nullptr) return true;
  REQUIRE_AS(
      odfww_voice_converter_.Initialise(params_->alpha, kNumberSubStreams, params_->sample_rate),
      "odfww_voice_converter_.Initialise( sp_->alpha, kNumberSubStreams, "
      "sp_->sample_rate)");
  return true;
}

bool VoiceConverter::ApplyTransform(int transform_number, Pdf* pdf) const {
  if (transform_number == 0) return true;
  std::vector<float> means, variances;
  for (const MeanVariance& pair : *pdf) {
    means.push_back(pair.mean);
    variances.push_back(pair.variance);
  }
  if (!TransformPdf(transform_->hmm_xforms().transforms(transform_number - 1),
                    params_->cmllr_accurate_cov_diag, &means, &variances)) {
    FENRA_LOG_ERROR("Failed to apply adaptation transform!");
    return false;
  }
  for (size_t i = 0; i < pdf->size(); ++i) (*pdf)[i] = {means[i], variances[i]};
  return true;
}

bool VoiceConverter::AdaptStream(int model_type, const char* stream_name, int pdf_index,
                                 int state_index, Pdf* pdf) const {
  const int transform =
      mapping_.FindTransform(transform_->hmm_xforms(), model_type, state_index, -1, pdf_index);
  if (transform < 0) {
    FENRA_LOG_ERROR("Failed to find %s transform (state: %d, pdf ID: %d)!", stream_name,
                    state_index, pdf_index);
    return false;
  }
  return ApplyTransform(transform, pdf);
}

bool VoiceConverter::ConvertSpectrum(int pdf_index, int state_index, Pdf* pdf) {
  if (transform_ == nullptr) return true;
  if (warping()) return WarpSpectrum(pdf);
  return AdaptStream(kModelSpectrum, "spectral", pdf_index, state_index, pdf);
}

bool VoiceConverter::ConvertMixedExcitation(int pdf_index, int state_index, Pdf* pdf) {
  if (transform_ == nullptr) return true;
  if (warping()) return WarpAperiodicities(pdf);
  return AdaptStream(kModelExcitation, "mixed excitation", pdf_index, state_index, pdf);
}

bool VoiceConverter::ConvertF0(int pdf_index, int state_index, Pdf* pdf) {
  if (transform_ == nullptr) return true;
  if (warping()) return WarpF0(pdf);
  for (size_t i = 0; i < pdf->size(); ++i) {
    const int stream = kFirstF0Stream + static_cast<int>(i);
    const int transform = mapping_.FindTransform(transform_->hmm_xforms(), kModelLogF0, state_index,
                                                 stream, pdf_index);
    if (transform < 0) {
      FENRA_LOG_ERROR("Failed to find F0 transform (state: %d, stream: %d, pdf ID: %d)!",
                      state_index, stream, pdf_index);
      return false;
    }
    Pdf dimension = {(*pdf)[i]};
    if (!ApplyTransform(transform, &dimension)) {
      FENRA_LOG_ERROR("Failed to apply transform to LF0 stream %d", static_cast<int>(i));
      return false;
    }
    (*pdf)[i] = dimension[0];
  }
  return true;
}

bool VoiceConverter::WarpSpectrum(Pdf* pdf) {
  const FrequencyWarpAndWeightTransforms& odfww = transform_->frequency_warp_weight();
  Eigen::MatrixXd mean, variance, transformed_mean, transformed_variance;
  CopyPdfToMatrices(*pdf, &mean, &variance);
  if (odfww.local().empty()) {
    const auto& global = odfww.global();
    REQUIRE(odfww_voice_converter_.ConvertMcep(global, mean, variance, &transformed_mean,
                                               &transformed_variance));
  } else {
    const auto& local = odfww.local();
    int index;
    REQUIRE(GetNearestOdfwwClass(local, mean, &index));
    REQUIRE(odfww_voice_converter_.ConvertMcep(local.Get(index), mean, variance, &transformed_mean,
                                               &transformed_variance));
  }
  REQUIRE_AS(CopyMatricesToPdf(transformed_mean, transformed_variance, pdf),
             "CopyMatricesToPdf( transformed_mean, transformed_variance, pdf)");
  return true;
}

bool VoiceConverter::WarpAperiodicities(Pdf* pdf) {
  const FrequencyWarpAndWeightTransforms& odfww = transform_->frequency_warp_weight();
  Eigen::MatrixXd mean, variance, transformed_mean, transformed_variance;
  CopyPdfToMatrices(*pdf, &mean, &variance);
  const auto& global = odfww.global();
  REQUIRE(odfww_voice_converter_.ConvertAperiodicities(global, mean, variance, &transformed_mean,
                                                       &transformed_variance));
  REQUIRE_AS(CopyMatricesToPdf(transformed_mean, transformed_variance, pdf),
             "CopyMatricesToPdf( transformed_mean, transformed_variance, pdf)");
  return true;
}

bool VoiceConverter::WarpF0(Pdf* pdf) {
  Eigen::MatrixXd mean, variance;
  CopyPdfToMatrices(*pdf, &mean, &variance);
  REQUIRE_AS(odfww_voice_converter_.ConvertF0(transform_->frequency_warp_weight().prosody(), &mean),
             "odfww_voice_converter_.ConvertF0( transforms_->frequency_warp_weight().prosody(), "
             "&mean)");
  REQUIRE(CopyMatricesToPdf(mean, variance, pdf));
  return true;
}

bool GetNearestOdfwwClass(
    const google::protobuf::RepeatedPtrField<FrequencyWarpAndWeightTransform>& local,
    const Eigen::MatrixXd& mean, int* index) {
  *index = -1;
  float best = std::numeric_limits<float>::max();
  for (int c = 0; c < local.size(); ++c) {
    const auto& class_mean = local.Get(c).source_mcep_class_mean();
    // A class mean longer than the density is compared over the density's length, rather than
    // read past its end.
    const int length = std::min(class_mean.size(), static_cast<int>(mean.rows()));
    float distance = 0;
    for (int k = 0; k < length; ++k) {
      const float difference = static_cast<float>(class_mean.Get(k) - mean(k, 0));
      distance += difference * difference;
    }
    if (distance < best) {
      best = distance;
      *index = c;
    }
  }
  REQUIRE(*index >= 0);
  return true;
}

void CopyPdfToMatrices(const Pdf& pdf, Eigen::MatrixXd* mean, Eigen::MatrixXd* variance) {
  const Eigen::Index rows = static_cast<Eigen::Index>(pdf.size());
  mean->resize(rows, 1);
  variance->resize(rows, 1);
  for (Eigen::Index i = 0; i < rows; ++i) {
    (*mean)(i, 0) = pdf[i].mean;
    (*variance)(i, 0) = pdf[i].variance;
  }
}

bool CopyMatricesToPdf(const Eigen::MatrixXd& mean, const Eigen::MatrixXd& variance, Pdf* pdf) {
  REQUIRE(mean.rows() == variance.rows());
  REQUIRE(mean.cols() == 1);
  REQUIRE(variance.cols() == 1);
  pdf->resize(mean.rows());
  for (Eigen::Index i = 0; i < mean.rows(); ++i) {
    (*pdf)[i] = {static_cast<float>(mean(i, 0)), static_cast<float>(variance(i, 0))};
  }
  return true;
}

}  // namespace speech::fenra::hmm
