#include "pictor/preview/asset_loader.h"

#include <iterator>

#include "pictor/editor/color/neutral_color.h"
#include "pictor/editor/failure.h"
#include "pictor/editor/shared_assets.h"
#include "pictor/image/buffer_util.h"
#include "pictor/image/png_decoder.h"

namespace kelvra_editing_mobile {
namespace {

// Look i has its table in "luts/<i>.png".
constexpr struct {
  const char* name;
  int32_t color;
  int32_t first_id;
  int32_t second_id;
} kLooks[] = {
    {"", 0x212121, 10601, 10600},       {"Mars", 0xDB4437, 10603, 10602},
    {"Phobos", 0xB93221, 10605, 10604}, {"Deimos", 0xFF5252, 10607, 10606},
    {"Ceres", 0xEF6C00, 10609, 10608},  {"Juno", 0xE65100, 10611, 10610},
    {"Saturn", 0x651FFF, 10613, 10612}, {"Mimas", 0x3F51B5, 10615, 10614},
    {"Rhea", 0x3367D6, 10617, 10616},   {"Dione", 0x3D5AFE, 10619, 10618},
    {"Ariel", 0x558B2F, 10621, 10620},  {"Triton", 0x055524, 10623, 10622},
    {"Venus", 0x00BCD4, 10625, 10624},  {"Pluto", 0x607D8B, 10627, 10626},
    {"Eris", 0xA1887F, 10629, 10628},
};
constexpr int kLookCount = std::size(kLooks);

// Empty on failure.
RgbaPixels LoadPng(const std::string& name, AAssetManager* assets) {
  RgbaPixels image;
  std::string file;
  if (LoadAsset(name, assets, &file)) DecodePng(file, &image.width, &image.height, &image.bytes);
  return image;
}

buffer_t Describe(const RgbaPixels& image) {
  return pictor::MakeBufferT(image.bytes.data(), {image.width, image.height, 4}, {2, 0, 1});
}

// The first table sizes the strip. One of another size leaves its place black.
void CopyIntoStrip(const RgbaPixels& table, int index, RgbaPixels* strip) {
  if (strip->bytes.empty()) {
    *strip = {kLookCount * table.width, table.height,
              std::vector<uint8_t>(kLookCount * table.bytes.size())};
  }
  if (kLookCount * table.width != strip->width || table.height != strip->height) return;
  buffer_t source = Describe(table);
  source.min[0] = index * table.width;
  buffer_t destination = Describe(*strip);
  pictor::CopyBufferContents(source, &destination);
}

LookDefinition DefineLook(int number, const RgbaPixels& rgba) {
  buffer_t colors = Describe(rgba);
  colors.extent[2] = 3;
  auto table = std::make_unique<pictor::PixelBytes>(pictor::PixelBytes::kChunky);
  if (!table->InitFromBuffer(colors)) LOG(ERROR) << "Cannot initialize the lut image.";
  const auto& look = kLooks[number];
  return {std::move(table), number, {look.name, look.color, look.first_id, look.second_id}};
}

void LoadLooks(AAssetManager* assets, GPURenderer* renderer) {
  auto looks = std::make_unique<LookDefinitions>();
  RgbaPixels strip;
  for (int i = 0; i < kLookCount; ++i) {
    const RgbaPixels table = LoadPng("luts/" + std::to_string(i) + ".png", assets);
    CopyIntoStrip(table, i, &strip);
    looks->push_back(DefineLook(i, table));
  }
  if (!SetLooks(std::move(looks))) LOG(ERROR) << "Cannot set the look LUTs.";
  renderer->SetLookTable(std::move(strip), kLookCount);
}

void LoadFaceModule(AAssetManager* assets) {
  LOG(INFO) << "Loading face detection module.";
  std::string file;
  LoadAsset("face_detection/PFFspeed_702.emd", assets, &file);
  auto module_data = std::make_unique<pictor::FaceModuleData>();
  module_data->finder.assign(file.begin(), file.end());
  SetFaceModuleData(std::move(module_data));
}

}  // namespace

bool LoadAsset(const std::string& name, AAssetManager* assets, std::string* content) {
  const std::unique_ptr<AAsset, decltype(&AAsset_close)> asset(
      assets != nullptr ? AAssetManager_open(assets, name.c_str(), AASSET_MODE_STREAMING) : nullptr,
      AAsset_close);
  const void* bytes = asset != nullptr ? AAsset_getBuffer(asset.get()) : nullptr;
  if (bytes == nullptr) return FAIL_WITH("AAssetManager_open failed for '" << name << "'.");
  content->assign(static_cast<const char*>(bytes), AAsset_getLength(asset.get()));
  return true;
}

void LoadEditorAssets(AAssetManager* assets, GPURenderer* renderer) {
  renderer->SetEasterEggSprite(LoadPng("easter_egg.png", assets));
  LoadLooks(assets, renderer);
  LoadFaceModule(assets);
}

void LoadSecondGenerationAssets(AAssetManager* assets) {
  LOG(INFO) << "Loading AWB model.";
  std::string file;
  if (!LoadAsset("colorchecker_model.dat", assets, &file)) return;
  // The estimator's check ends the process for a model of any other size, and every editor that
  // the second generation drives reaches it; so such a model stays out, and with it the second
  // generation, where a model of floor(size / 4) floats would have been stored.
  if (file.size() / sizeof(float) != kModelSize) {
    LOG(ERROR) << "The AWB model has " << file.size() << " bytes, not "
               << kModelSize * sizeof(float) << "; the first generation stays on.";
    return;
  }
  // The file is little-endian, as are the processors that we run on.
  std::vector<float> model(kModelSize);
  file.copy(reinterpret_cast<char*>(model.data()), model.size() * sizeof(float));
  SetAwbModel(std::move(model));
  EnableV2();
}

}  // namespace kelvra_editing_mobile
