// The editor's records as Java objects. Failures are those of java_class.h.
#pragma once

#include <jni.h>

#include <vector>

#include "pictor/editor/looks.h"
#include "pictor/editor/pipeline_params.h"

namespace kelvra_editing_mobile {

// The fields that Java lacks keep their defaults.
PipelineParams ReadPipelineParams(JNIEnv* env, jobject params);

// Each returns a new local reference.
jobject NewPipelineParams(JNIEnv* env, const PipelineParams& params);
jobject NewRectF(JNIEnv* env, const CropRect& rect);
jobject NewInitializationResult(JNIEnv* env, bool initialized, bool edit_list_set);

// Null when a bitmap cannot be made.
jobjectArray NewLookArray(JNIEnv* env, const std::vector<LookThumbnail>& thumbnails);

void SetRectF(JNIEnv* env, jobject rect_f, const CropRect& rect);

}  // namespace kelvra_editing_mobile
