// Host stand-in for the files of the application package, which here are the files of a folder.
#pragma once

#include <sys/types.h>

struct AAssetManager;
struct AAsset;

// How an asset will be read. On the host it makes no difference.
enum {
  AASSET_MODE_UNKNOWN = 0,
  AASSET_MODE_RANDOM = 1,
  AASSET_MODE_STREAMING = 2,
  AASSET_MODE_BUFFER = 3,
};

extern "C" {

// Null when there is no such asset.
AAsset* AAssetManager_open(AAssetManager* manager, const char* name, int mode);
void AAsset_close(AAsset* asset);

// The whole content, valid until the asset is closed.
const void* AAsset_getBuffer(AAsset* asset);
off_t AAsset_getLength(AAsset* asset);
off_t AAsset_getRemainingLength(AAsset* asset);

// The number of bytes read; 0 at the end.
int AAsset_read(AAsset* asset, void* buffer, size_t count);

// The new position, or -1 when it would lie outside the asset.
off_t AAsset_seek(AAsset* asset, off_t offset, int whence);
}
