#include "vocalis/framework/file/asset_file_resource.h"

#include <android/asset_manager.h>

#include <atomic>

#include "base/logging.h"
#include "vocalis/framework/file/paths.h"

namespace speech::tts {
namespace {

// Atomic, since a controller constructed on one thread may set it while another controller's voice
// is reading its files: a plain pointer would be a data race.
std::atomic<AAssetManager*> process_asset_manager{nullptr};

bool IsReadMode(int mode) {
  if (mode == FileResource::kRead) return true;
  LOG(ERROR) << "Android resources can only be opened for reading";
  return false;
}

std::shared_ptr<AAsset> OpenAsset(AAssetManager* manager, const std::string& path, int access) {
  AAsset* asset = AAssetManager_open(manager, path.c_str(), access);
  return asset != nullptr ? std::shared_ptr<AAsset>(asset, AAsset_close) : nullptr;
}

}  // namespace

void SetAssetManager(AAssetManager* manager) { process_asset_manager.store(manager); }

AAssetManager* GetAssetManager() { return process_asset_manager.load(); }

bool AndroidAssetFileResource::open(const std::string& path, int mode, int) {
  path_ = NormalizeAssetPath(path);
  if (!IsReadMode(mode)) return false;
  asset_ = OpenAsset(asset_manager_, path_, AASSET_MODE_RANDOM);
  if (!asset_) LOG(ERROR) << "Failed to obtain asset \"" << path_ << "\"!";
  return asset_ != nullptr;
}

// Only mode 0 opens, and the flags are 0 wherever an asset is opened, so the clone opens with those
// rather than with copies of the last arguments.
std::unique_ptr<FileResource> AndroidAssetFileResource::clone() const {
  auto copy = std::make_unique<AndroidAssetFileResource>(asset_manager_);
  if (copy->open(path_)) return copy;
  LOG(ERROR) << "Failed to clone AndroidAssetFileResource \"" << path_ << "\"!";
  return nullptr;
}

int64_t AndroidAssetFileResource::size() const {
  return asset_ ? AAsset_getLength(asset_.get()) : 0;
}

int64_t AndroidAssetFileResource::tell() const {
  return asset_ ? AAsset_seek(asset_.get(), 0, SEEK_CUR) : -1;
}

bool AndroidAssetFileResource::seek(int whence, int64_t offset) {
  if (!asset_ || whence < SEEK_SET || whence > SEEK_END) return false;
  // No seek goes further than this, and the platform's offsets may be too narrow for more.
  if (offset > size() || offset < -size()) return false;
  return AAsset_seek(asset_.get(), offset, whence) >= 0;
}

bool AndroidAssetFileResource::eof() const {
  return !asset_ || AAsset_getRemainingLength(asset_.get()) == 0;
}

int64_t AndroidAssetFileResource::read(void* destination, int64_t size, int64_t count) {
  if (!asset_) return -1;
  if (size <= 0 || count <= 0) return 0;
  // No more is asked for than is left, which is all the asset would give, and so size * count is
  // formed only where it cannot overflow.
  const int64_t bytes_left = AAsset_getRemainingLength(asset_.get());
  const int64_t bytes = count <= bytes_left / size ? size * count : bytes_left;
  const int bytes_read = AAsset_read(asset_.get(), destination, bytes);
  return bytes_read > 0 ? bytes_read / size : bytes_read;
}

int AndroidAssetFileResource::getc() {
  uint8_t byte = 0;
  return read(&byte, 1, 1) == 1 ? byte : EOF;
}

int AndroidAssetFileResource::ungetc(int c) { return seek(SEEK_CUR, -1) ? c : EOF; }

bool AndroidAssetMemoryFileResource::open(const std::string& path, int mode, int) {
  path_ = NormalizeAssetPath(path);
  if (!IsReadMode(mode)) return false;
  const std::shared_ptr<AAsset> asset = OpenAsset(asset_manager_, path_, AASSET_MODE_BUFFER);
  if (!asset) {
    LOG(ERROR) << "Failed to obtain asset \"" << path_ << "\"";
    return false;
  }
  const int64_t length = AAsset_getLength(asset.get());
  if (length <= 0) {
    LOG(ERROR) << "Asset \"" << path_ << "\": Invalid length of asset";
    return false;
  }
  const auto* buffer = static_cast<const char*>(AAsset_getBuffer(asset.get()));
  if (buffer == nullptr) {
    LOG(ERROR) << "Asset \"" << path_ << "\": Failed to get asset buffer";
    return false;
  }
  SetBlock({asset, buffer}, length, kBufferPath);
  return true;
}

}  // namespace speech::tts
