#include <android/asset_manager_jni.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "jni/strings.h"
#include "platform/android/host_assets.h"
#include "platform/android/java_fields.h"

struct AAssetManager {
  std::string folder;
};

struct AAsset {
  std::string content;
  size_t position = 0;
};

AAssetManager* host::AssetManagerForFolder(const std::string& folder) {
  static std::mutex mutex;
  static auto& managers = *new std::map<std::string, AAssetManager>;
  std::lock_guard lock(mutex);
  return &managers.try_emplace(folder, AAssetManager{folder}).first->second;
}

AAssetManager* AAssetManager_fromJava(JNIEnv* env, jobject asset_manager) {
  jfieldID field = host::FindField(env, asset_manager, "folder", "Ljava/lang/String;");
  if (field == nullptr) return nullptr;
  auto folder = static_cast<jstring>(env->GetObjectField(asset_manager, field));
  const std::optional<std::string> path = jni::ToString(env, folder);
  env->DeleteLocalRef(folder);
  return path ? host::AssetManagerForFolder(*path) : nullptr;
}

AAsset* AAssetManager_open(AAssetManager* manager, const char* name, int /*mode*/) {
  if (manager == nullptr || name == nullptr) return nullptr;
  const std::string path = manager->folder + "/" + name;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return nullptr;
  auto asset = std::make_unique<AAsset>();
  asset->content.resize(size);
  std::ifstream file(path, std::ios::binary);
  return file.read(asset->content.data(), size) ? asset.release() : nullptr;
}

void AAsset_close(AAsset* asset) { delete asset; }

const void* AAsset_getBuffer(AAsset* asset) { return asset->content.data(); }

off_t AAsset_getLength(AAsset* asset) { return asset->content.size(); }

off_t AAsset_getRemainingLength(AAsset* asset) { return asset->content.size() - asset->position; }

int AAsset_read(AAsset* asset, void* buffer, size_t count) {
  count = std::min<size_t>(count, INT_MAX);
  count = asset->content.copy(static_cast<char*>(buffer), count, asset->position);
  asset->position += count;
  return static_cast<int>(count);
}

off_t AAsset_seek(AAsset* asset, off_t offset, int whence) {
  const off_t length = AAsset_getLength(asset);
  off_t origin = 0;
  if (whence == SEEK_CUR) origin = asset->position;
  if (whence == SEEK_END) origin = length;
  if (offset < -origin || offset > length - origin) return -1;
  asset->position = origin + offset;
  return asset->position;
}
