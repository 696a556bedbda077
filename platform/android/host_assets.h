// Asset managers for host code that runs without a JVM.
#pragma once

#include <android/asset_manager.h>

#include <string>

namespace host {

// The manager whose assets are the files below `folder`. It lives until the process ends.
AAssetManager* AssetManagerForFolder(const std::string& folder);

}  // namespace host
