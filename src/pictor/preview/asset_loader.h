// Loading the editor's assets from the application package into the shared slots and the preview.
// Whatever is missing or damaged is logged, and the load goes on without it.
#pragma once

#include <android/asset_manager.h>

#include <string>

#include "pictor/preview/gpu_renderer.h"

namespace kelvra_editing_mobile {

// Reads a whole asset. Logs and returns false when it cannot be opened.
bool LoadAsset(const std::string& name, AAssetManager* assets, std::string* content);

// The sprite, the looks and the face finder. One bad look table leaves the editor without looks.
void LoadEditorAssets(AAssetManager* assets, GPURenderer* renderer);

// Loads the white-balance model and, if it is there and of the model's size, switches to the
// second generation. A model that is missing or of another size is logged and left out.
void LoadSecondGenerationAssets(AAssetManager* assets);

}  // namespace kelvra_editing_mobile
