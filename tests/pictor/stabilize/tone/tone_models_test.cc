#include <gtest/gtest.h>

#include "pictor/stabilize/tone/tone_warp.h"
#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

using Adapter = GainBiasModelAdapter;

cvx::Mat Ramp() {
  cvx::Mat ramp(1, 256, CV_8UC3);
  for (int i = 0; i < 256; ++i) ramp.at<cv::Vec3b>(i) = cv::Vec3b::all(i);
  return ramp;
}

cvx::Mat WarpedRamp(const GainBiasModel& model, bool log_domain, bool normalize, int step) {
  ToneWarpOptions options;
  options.set_log_domain(log_domain);
  options.set_normalized_intensities(normalize);
  options.set_lut_step(step);
  ToneWarp warp(options);
  warp.Initialize({{}, {}}, {{}, model});
  cvx::Mat image = Ramp();
  warp.Apply(1, image, &image);
  return image;
}

TEST(GainBiasModel, ComposesAndInverts) {
  const GainBiasModel a = Adapter::FromParameters({2, 0.25, 4, 0, 1, 1});
  const GainBiasModel b = Adapter::FromParameters({0.5, 0.5, 1, 1, 2, 0});
  EXPECT_EQ(Adapter::GetParameters(Adapter::Compose(a, b)),
            (Adapter::Parameters{1, 1.25, 4, 4, 2, 1}));
  bool success;
  EXPECT_EQ(Adapter::GetParameters(Adapter::Compose(a, Adapter::Invert(a, &success))),
            Adapter::GetParameters({}));
  EXPECT_TRUE(success);
  Adapter::Invert(Adapter::FromParameters({1, 0, 0, 0, 1, 0}), &success);
  EXPECT_FALSE(success);
}

TEST(ToneWarp, TheIdentityKeepsEveryLevelInEveryDomainAndAtEveryStep) {
  for (int domain = 0; domain < 4; ++domain) {
    cvx::Mat direct = Ramp();
    Adapter::TransformImage({}, domain & 1, domain & 2, Ramp(), &direct);
    EXPECT_EQ(cv::norm(direct, Ramp()), 0);
    for (const int step : {1, 4, 5, 127, 1000}) {
      EXPECT_EQ(cv::norm(WarpedRamp({}, domain & 1, domain & 2, step), Ramp()), 0) << step;
    }
  }
}

TEST(ToneWarp, AppliesEachChannelsGainAndBias) {
  const GainBiasModel model = Adapter::FromParameters({1.2, 0, 1, 0.2, 1, 0});
  const struct {
    bool log_domain;
    int level, first, second;
  } cases[] = {{false, 100, 120, 151},
               {false, 1, 1, 52},
               {false, 212, 254, 255},
               {true, 100, 152, 183},
               {true, 200, 255, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(WarpedRamp(model, c.log_domain, true, 5).at<cv::Vec3b>(c.level),
              cv::Vec3b(c.first, c.second, c.level));
    cvx::Mat two_channels(1, 256, CV_8UC2);
    Adapter::TransformImage(model, c.log_domain, true, Ramp(), &two_channels);
    EXPECT_EQ(two_channels.at<cv::Vec2b>(c.level), cv::Vec2b(c.first, c.second));
  }
  EXPECT_DEATH(ToneWarp({}).Initialize({{}, {}, {}}, {{}, {}}), "update_models_.size");
}

}  // namespace
}  // namespace video::stabilization
