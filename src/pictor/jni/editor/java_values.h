// The editor's records as Java objects. Failures are those of java_class.h.
#pragma once

#include <jni.h>

#include <initializer_list>
#include <vector>

#include "pictor/editor/looks.h"
#include "pictor/editor/pipeline_params.h"

namespace kelvra_editing_mobile {

// The fields that Java lacks keep their defaults.
PipelineParams ReadPipelineParams(JNIEnv* env, jobject params);

// Whether every float of the record is a finite number.
bool AllFinite(const PipelineParams& params);

// These say whether values from Java can be used, and log in the name of the operation why not.

// Every float of the record is a finite number.
bool CheckFinite(const PipelineParams& params, const char* operation);
bool CheckFinite(std::initializer_list<float> values, const char* operation);

// The record may become the photo's edits: it is finite, its crop is not inverted and shows some of
// the photo, its straighten angle is at most an eighth of a turn, and its sliders lie within the
// ranges that a saved edit list holds.
bool CheckStorable(const PipelineParams& params, const char* operation);

// Each returns a new local reference.
jobject NewPipelineParams(JNIEnv* env, const PipelineParams& params);
jobject NewRectF(JNIEnv* env, const CropRect& rect);
jobject NewInitializationResult(JNIEnv* env, bool initialized, bool edit_list_set);

// Null when a bitmap cannot be made.
jobjectArray NewLookArray(JNIEnv* env, const std::vector<LookThumbnail>& thumbnails);

void SetRectF(JNIEnv* env, jobject rect_f, const CropRect& rect);

}  // namespace kelvra_editing_mobile
