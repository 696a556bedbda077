#include "vocalis/jni/controller/asset_manager_lease.h"

#include <android/asset_manager_jni.h>

#include <algorithm>
#include <vector>

#include "jni/references.h"
#include "vocalis/framework/file/asset_file_resource.h"
#include "vocalis/framework/threads/mutex.h"
#include "vocalis/network/encoding/streams.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/controller/api/tts_controller_jni"

namespace speech::tts {
namespace {

sarno::Mutex mutex;  // Guards both below.
int lease_count = 0;

// The Java objects, which own the native managers. Never destroyed: the virtual machine may be gone
// by the time that the process exits.
auto& held_managers = *new std::vector<jni::GlobalRef<>>;

// The one whose native manager network files are read through. That slot outlives the leases, so
// this is held until the next manager replaces it, and the slot never names one that is gone.
auto& model_manager = *new jni::GlobalRef<>;

}  // namespace

AssetManagerLease::AssetManagerLease(JNIEnv* env, jobject asset_manager) {
  const sarno::MutexLock lock(&mutex);
  if (asset_manager != nullptr) {
    const auto is_same = [&](const jni::GlobalRef<>& held) {
      return env->IsSameObject(held.get(), asset_manager);
    };
    if (std::none_of(held_managers.begin(), held_managers.end(), is_same)) {
      held_managers.emplace_back(env, asset_manager);
    }
    AAssetManager* const manager = AAssetManager_fromJava(env, asset_manager);
    SetAssetManager(manager);
    model_manager = jni::GlobalRef<>(env, asset_manager);
    speech_data::SetModelAssetManager(manager);
  }
  ++lease_count;
}

AssetManagerLease::~AssetManagerLease() {
  const sarno::MutexLock lock(&mutex);
  if (--lease_count > 0) return;
  SetAssetManager(nullptr);
  held_managers.clear();
}

}  // namespace speech::tts
