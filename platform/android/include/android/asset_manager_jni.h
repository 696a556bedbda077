// Host stand-in for the native side of java/android/content/res/AssetManager.java.
#pragma once

#include <android/asset_manager.h>
#include <jni.h>

// Null when the object is null or no asset manager.
extern "C" AAssetManager* AAssetManager_fromJava(JNIEnv* env, jobject asset_manager);
