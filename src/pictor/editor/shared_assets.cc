#include "pictor/editor/shared_assets.h"

#include <atomic>

#include "pictor/editor/failure.h"

namespace kelvra_editing_mobile {
namespace {

struct SharedAssets {
  RWMutex mutex;
  std::unique_ptr<LookDefinitions> looks;
  std::unique_ptr<pictor::FaceModuleData> face_module_data;
  std::vector<float> awb_model;
  std::atomic<bool> v2_enabled = false;
};

SharedAssets& Assets() {
  static SharedAssets assets;
  return assets;
}

}  // namespace

bool SetLooks(std::unique_ptr<LookDefinitions> looks) {
  for (const LookDefinition& look : *looks) {
    if (look.table->channels() != 3 || look.table->layout() != pictor::PixelBytes::kChunky) {
      return FAIL_WITH("Look LUT does not have 3 channels");
    }
  }
  const WriterMutexLock lock(&Assets().mutex);
  Assets().looks = std::move(looks);
  return true;
}

void SetFaceModuleData(std::unique_ptr<pictor::FaceModuleData> module_data) {
  const WriterMutexLock lock(&Assets().mutex);
  Assets().face_module_data = std::move(module_data);
}

void SetAwbModel(std::vector<float> model) {
  const WriterMutexLock lock(&Assets().mutex);
  Assets().awb_model = std::move(model);
}

void EnableV2() {
  const WriterMutexLock lock(&Assets().mutex);
  Assets().v2_enabled = true;
}

bool IsV2Enabled() { return Assets().v2_enabled; }

SharedAssetsReader::SharedAssetsReader() : lock_(&Assets().mutex) {}

const LookDefinitions* SharedAssetsReader::looks() const { return Assets().looks.get(); }

const pictor::FaceModuleData* SharedAssetsReader::face_module_data() const {
  return Assets().face_module_data.get();
}

const std::vector<float>& SharedAssetsReader::awb_model() const { return Assets().awb_model; }

}  // namespace kelvra_editing_mobile
