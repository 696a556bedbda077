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
  // Read without the lock, when a processor is made or initialised, while the asset load may be
  // setting it on another thread: atomic, so that the read is no data race.
  std::atomic<bool> v2_enabled = false;
};

// Built on first use rather than at load time, which nothing can tell apart: every slot starts
// empty either way, and no asset is read before the load that fills it takes the lock.
SharedAssets& Assets() {
  static SharedAssets assets;
  return assets;
}

}  // namespace

bool SetLooks(std::unique_ptr<LookDefinitions> looks) {
  const WriterMutexLock lock(&Assets().mutex);
  for (const LookDefinition& look : *looks) {
    if (look.table->channels() != 3 || look.table->layout() != pictor::PixelBytes::kChunky) {
      return FAIL_WITH("Look LUT does not have 3 channels");
    }
  }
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
