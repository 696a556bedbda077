// Makes an HMM voice sound like another speaker: the request's speech-morphing transform is applied
// to the densities of each model state as the decision trees choose them. Either linear adaptation
// transforms, chosen per density through the voice's regression classes, or a frequency warp and
// weighting of the spectral and aperiodicity densities with a shift of the F0 means.
//
// A converter serves one request: the frequency-warping converter that it owns sets itself up at
// its first conversion, so the synthesizer makes one VoiceConverter per utterance.
#pragma once

#include <Eigen/Core>
#include <string>

#include "vocalis/schemas/transforms/speech_morphing_transform.pb.h"
#include "vocalis/storage/marisa_key_value_trie.h"
#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/hmm/densities/density_stream.h"
#include "vocalis/synthesis/vocoder/conversion/odfww_voice_converter.h"

namespace speech::fenra::hmm {

// The voice's map from single densities to adaptation regression classes.
class RegressionClassMapping {
 public:
  explicit RegressionClassMapping(const MarisaKeyValueTrie* mapping) : mapping_(mapping) {}

  // "mcp_s2_untied_1" names the first spectral density of the first state; an F0 dimension adds
  // its stream number, as in "lf0_s4_untied_7-3". `stream` is -1 for the other streams.
  static std::string Key(int model_type, int state_index, int stream, int pdf_index);

  // The 1-based number of the density's transform, 0 for none, or -1 (logged) when the density
  // has no class or its class no valid transform.
  int FindTransform(const HmmTransform& transforms, int model_type, int state_index, int stream,
                    int pdf_index) const;

 private:
  const MarisaKeyValueTrie* mapping_;
};

// The F0 stream number of F0 dimension i.
inline constexpr int kFirstF0Stream = 3;
// The spectral sub-streams of the frequency-warping converter.
inline constexpr int kNumberSubStreams = 3;

class VoiceConverter {
 public:
  // `transform` may be null: the densities are then left as they are. `params` and `mapping`
  // (the voice's regression classes) outlive the converter.
  VoiceConverter(const SynthesisControlParams* params, const SpeechMorphingTransform* transform,
                 const MarisaKeyValueTrie* mapping);

  bool Initialize();

  // Each changes the density chosen for (state, pdf) in place; false, logged, on failure. A
  // failed F0 dimension leaves the dimensions before it converted.
  bool ConvertF0(int pdf_index, int state_index, Pdf* pdf);
  bool ConvertSpectrum(int pdf_index, int state_index, Pdf* pdf);
  bool ConvertMixedExcitation(int pdf_index, int state_index, Pdf* pdf);

 private:
  bool warping() const { return transform_->has_frequency_warp_weight(); }
  bool ApplyTransform(int transform_number, Pdf* pdf) const;
  bool AdaptStream(int model_type, const char* stream_name, int pdf_index, int state_index,
                   Pdf* pdf) const;
  bool WarpSpectrum(Pdf* pdf);
  bool WarpAperiodicities(Pdf* pdf);
  bool WarpF0(Pdf* pdf);

  const SynthesisControlParams* params_;
  const SpeechMorphingTransform* transform_;
  RegressionClassMapping mapping_;
  OdfwwVoiceConverter odfww_voice_converter_;
};

// The index of the local transform whose source class mean lies nearest `mean` (squared distance
// over the class mean's length, the density's where that is shorter); false when there is none.
bool GetNearestOdfwwClass(
    const google::protobuf::RepeatedPtrField<FrequencyWarpAndWeightTransform>& local,
    const Eigen::MatrixXd& mean, int* index);

// Means and variances of a density as single columns, and back. Any density fits a column, so
// the copy into the columns cannot fail and its callers have nothing to check.
void CopyPdfToMatrices(const Pdf& pdf, Eigen::MatrixXd* mean, Eigen::MatrixXd* variance);
bool CopyMatricesToPdf(const Eigen::MatrixXd& mean, const Eigen::MatrixXd& variance, Pdf* pdf);

}  // namespace speech::fenra::hmm
