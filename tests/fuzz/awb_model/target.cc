// The editor's white-balance model, as the one-time load of the second generation reads the asset
// "colorchecker_model.dat"; a model that is taken then estimates the neutral colour of a small
// photo, as opening a photo does.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pictor/editor/color/smart_sliders.h"
#include "pictor/editor/shared_assets.h"
#include "pictor/image/buffer_util.h"
#include "pictor/preview/asset_loader.h"
#include "platform/android/host_assets.h"
#include "tests/support/temp_folder/temp_folder.h"

namespace {

using namespace kelvra_editing_mobile;

constexpr int kSide = 16;

// Interleaved RGB, a gradient with a cast.
std::vector<uint8_t> Photo() {
  std::vector<uint8_t> pixels(kSide * kSide * 3);
  for (int i = 0; i < kSide * kSide; ++i) {
    pixels[3 * i] = 40 + 12 * (i % kSide);
    pixels[3 * i + 1] = 30 + 10 * (i / kSide);
    pixels[3 * i + 2] = 20 + i % 200;
  }
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto* folder = new test_support::TempFolder;
  static AAssetManager* const assets = host::AssetManagerForFolder(folder->path());
  folder->Write("colorchecker_model.dat",
                std::string_view(reinterpret_cast<const char*>(data), size));
  SetAwbModel({});
  LoadSecondGenerationAssets(assets);
  const SharedAssetsReader shared;
  if (shared.awb_model().empty()) return 0;
  std::vector<uint8_t> photo = Photo();
  const buffer_t image = pictor::MakeBufferT(photo.data(), {kSide, kSide, 3}, {2, 0, 1});
  ColorSmartSlidersUtil().ComputeNeutralColorStatistics(image, shared.awb_model());
  return 0;
}
