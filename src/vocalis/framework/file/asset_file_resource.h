// Files of the application package. They can only be read.
#pragma once

#include <memory>
#include <string>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/framework/file/memory_file_resource.h"

struct AAsset;
struct AAssetManager;

namespace speech::tts {

// The process's asset manager, through which voices with a relative base directory are read. The
// controller sets and clears it; it is not owned, and null at first.
void SetAssetManager(AAssetManager* manager);
AAssetManager* GetAssetManager();

// An asset read piece by piece.
class AndroidAssetFileResource : public FileResource {
 public:
  explicit AndroidAssetFileResource(AAssetManager* manager) : asset_manager_(manager) {}

  bool open(const std::string& path, int mode = kRead, int flags = 0) override;
  std::unique_ptr<FileResource> clone() const override;
  int64_t size() const override;
  int64_t tell() const override;
  bool seek(int whence, int64_t offset) override;
  bool eof() const override;

  // A partial last element is consumed too.
  int64_t read(void* destination, int64_t size, int64_t count) override;
  int getc() override;
  int ungetc(int c) override;

 private:
  AAssetManager* const asset_manager_;
  std::shared_ptr<AAsset> asset_;
};

// An asset held whole in memory. It must not be empty; once open, its path is "buffer".
class AndroidAssetMemoryFileResource : public MemoryFileResourceImpl {
 public:
  explicit AndroidAssetMemoryFileResource(AAssetManager* manager) : asset_manager_(manager) {}

  bool open(const std::string& path, int mode = kRead, int flags = 0) override;

 private:
  AAssetManager* const asset_manager_;
};

}  // namespace speech::tts
