#include "pictor/pipelines/analysis/neutral_color.h"

#include "pictor/pipelines/analysis/white_balance/chroma_histograms.h"
#include "pictor/pipelines/analysis/white_balance/filter_response.h"
#include "pictor/pipelines/analysis/white_balance/working_image.h"
#include "pictor/pipelines/frame/elementary.h"
#include "pictor/pipelines/frame/pipeline.h"

namespace pictor::pipelines {
namespace {

// The linear value whose sRGB encoding is 0.5.
constexpr float kMidGray = 0.21404114f;

constexpr float kCameraToSrgb[3][3] = {
    {1.7709f, -0.8089f, 0.038f},
    {-0.2711f, 1.4713f, -0.2002f},
    {-0.0156f, -0.7843f, 1.8f},
};

float EncodeSrgb(float linear) {
  const float limited = Clamp(linear, 0.0f, 1.0f);
  if (!(linear > 0.0031308f)) return 12.92f * limited;
  return std::min(1.055f * FastPow(limited, 0.41666666f, 0.6011229f) - 0.055f, 1.0f);
}

// One sRGB channel of the light whose camera green is mid-grey and whose chroma is `peak`.
float IlluminantChannel(ChromaBins peak, int channel) {
  const float green_over_red = Exp(LogChromaOfBin(peak.u));
  const float green_over_blue = Exp(LogChromaOfBin(peak.v));
  const float* weights = kCameraToSrgb[channel];
  return EncodeSrgb(((weights[0] * kMidGray) / green_over_red + weights[1] * kMidGray) +
                    (weights[2] * kMidGray) / green_over_blue);
}

}  // namespace

int kelvra_editing_algorithms_awb_compute_neutral_color_filter(buffer_t* image_param,
                                                               buffer_t* model_f_param,
                                                               buffer_t* neutral_color) {
  Input<uint8_t> image("image_param", image_param);
  Input<float> model("model_f_param", model_f_param);
  Output<float> color("neutral_color", neutral_color);
  image.Needs({image.range(0), image.range(1), kThreeChannels});
  model.Needs({kChromaBins, kChromaBins, kHistogramKinds}).DenseRows();
  color.Needs({color.range(0)}).DenseRows();

  return RunPipeline({&image, &model, &color}, [&]() -> int {
    RETURN_IF_FAILED(CheckExplicitBounds("neutral_color", "c", kThreeChannels, color.range(0)));
    WorkingImage working;
    Stage<float> histograms;
    Stage<float> response;
    RETURN_IF_FAILED(MakeWorkingImage(image, working));
    RETURN_IF_FAILED(MakeChromaHistograms(working, histograms));
    RETURN_IF_FAILED(MakeFilterResponse(histograms, model.view(), response));
    const ChromaBins peak = FindPeak(response);
    for (int c : color.range(0)) color.view()(c) = IlluminantChannel(peak, c);
    return kSuccess;
  });
}

}  // namespace pictor::pipelines
