// Keeps the application's assets readable for as long as any controller lives.
#pragma once

#include <jni.h>

namespace speech::tts {

// The process has one asset manager for data files and one for network files: the latest that a
// lease was given. Since a voice may have files open through an earlier one, none is let go, nor
// the data files' cleared, before the last lease ends. The network files' stays set, and its
// manager held, until a later lease brings another.
class AssetManagerLease {
 public:
  // A null `asset_manager` leaves the process's as it is.
  AssetManagerLease(JNIEnv* env, jobject asset_manager);
  ~AssetManagerLease();
  AssetManagerLease(const AssetManagerLease&) = delete;
  AssetManagerLease& operator=(const AssetManagerLease&) = delete;
};

}  // namespace speech::tts
