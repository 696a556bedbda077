#include "vocalis/network/encoding/streams.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "vocalis/framework/file/asset_file_resource.h"
#include "vocalis/framework/file/simple_file_resource.h"

namespace speech_data {

using speech::tts::FileResource;

namespace {

std::atomic<AAssetManager*> model_asset_manager{nullptr};

}  // namespace

void SetModelAssetManager(AAssetManager* manager) { model_asset_manager.store(manager); }

AAssetManager* ModelAssetManager() { return model_asset_manager.load(); }

LocalInputStream::LocalInputStream(const char* path) {
  std::unique_ptr<FileResource> file;
  if (path[0] == '/') {
    file = std::make_unique<speech::tts::SimpleFileResource>();
  } else {
    file = std::make_unique<speech::tts::AndroidAssetFileResource>(ModelAssetManager());
  }
  if (file->open(path, FileResource::kRead)) file_ = std::move(file);
}

LocalInputStream::~LocalInputStream() = default;

bool LocalInputStream::Read(void* buffer, size_t n) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (peeked_ && n > 0) {
    *bytes++ = peeked_byte_;
    peeked_ = false;
    --n;
  }
  if (n == 0) return true;
  return file_ != nullptr && file_->read(bytes, 1, n) == static_cast<int64_t>(n);
}

uint8_t LocalInputStream::Peek() {
  // At the end nothing is left pending, so that a read there still fails.
  if (!peeked_) peeked_ = file_ != nullptr && file_->read(&peeked_byte_, 1, 1) == 1;
  return peeked_ ? peeked_byte_ : 0xFF;
}

bool LocalInputStream::Skip(size_t n) {
  return file_ != nullptr && file_->seek(SEEK_CUR, static_cast<int64_t>(n));
}

size_t LocalInputStream::Tell() { return file_ != nullptr ? file_->tell() : 0; }

uint64_t LocalInputStream::Left() {
  if (file_ == nullptr) return 0;
  const int64_t after = file_->size() - file_->tell();
  return std::max<int64_t>(after, 0) + (peeked_ ? 1 : 0);
}

bool BufferOutputStream::Write(const void* data, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), bytes, bytes + n);
  return true;
}

bool BufferInputStream::Read(void* buffer, size_t n) {
  if (n > bytes_.size() - position_) return false;
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return true;
}

bool BufferInputStream::Skip(size_t n) {
  if (n > bytes_.size() - position_) return false;
  position_ += n;
  return true;
}

}  // namespace speech_data
