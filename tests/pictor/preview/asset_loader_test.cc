#include "pictor/preview/asset_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictor/editor/color/neutral_color.h"
#include "pictor/editor/shared_assets.h"
#include "platform/android/host_assets.h"
#include "platform/android/host_log.h"
#include "samples/pictor/editor/editor_samples.h"
#include "tests/support/temp_folder/temp_folder.h"

namespace kelvra_editing_mobile {
namespace {

std::string BytesOf(const std::vector<float>& floats) {
  return std::string(reinterpret_cast<const char*>(floats.data()), floats.size() * sizeof(float));
}

// The second generation, once on, stays on for the process: the refused models come first.
TEST(LoadSecondGenerationAssets, RefusesAModelOfAnotherSizeAndKeepsTheFirstGeneration) {
  const std::string model = BytesOf(samples::ImpulseAwbModel());
  ASSERT_EQ(model.size(), kModelSize * sizeof(float));
  for (const std::string& damaged : {model.substr(0, 4), model.substr(0, model.size() - 4),
                                     model + model.substr(0, 4), std::string(192, '\x02')}) {
    const test_support::TempFolder folder;
    folder.Write("colorchecker_model.dat", damaged);
    const host::LogCapture log;
    LoadSecondGenerationAssets(host::AssetManagerForFolder(folder.path()));
    EXPECT_TRUE(log.Contains("The AWB model has " + std::to_string(damaged.size()) + " bytes"));
    EXPECT_FALSE(IsV2Enabled());
    EXPECT_TRUE(SharedAssetsReader().awb_model().empty());
  }

  // A trailing part of a float is dropped, as ever.
  const test_support::TempFolder folder;
  folder.Write("colorchecker_model.dat", model + "\x01\x02");
  LoadSecondGenerationAssets(host::AssetManagerForFolder(folder.path()));
  EXPECT_TRUE(IsV2Enabled());
  EXPECT_EQ(SharedAssetsReader().awb_model(), samples::ImpulseAwbModel());
}

}  // namespace
}  // namespace kelvra_editing_mobile
