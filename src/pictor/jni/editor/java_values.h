// The editor's records as Java objects. Failures are those of java_class.h.
#pragma once

#include <jni.h>

#include <initializer_list>
#include <optional>
#include <vector>

#include "pictor/editor/looks.h"
#include "pictor/editor/pipeline_params.h"
#include "pictor/pipelines/frame/buffer.h"

namespace kelvra_editing_mobile {

// The fields that Java lacks keep their defaults. None, logged in the name of the operation, for a
// null reference.
std::optional<PipelineParams> ReadPipelineParams(JNIEnv* env, jobject params,
                                                 const char* operation);

// Whether every float of the record is a finite number.
bool AllFinite(const PipelineParams& params);

// These say whether values from Java can be used, and log in the name of the operation why not.

// Every float of the record is a finite number.
bool CheckFinite(const PipelineParams& params, const char* operation);
// Reads a record that must be all finite numbers, or gives none.
std::optional<PipelineParams> ReadFinitePipelineParams(JNIEnv* env, jobject params,
                                                       const char* operation);
bool CheckFinite(std::initializer_list<float> values, const char* operation);

// The record may become the photo's edits: it is finite, its crop is not inverted and shows some of
// the photo, its straighten angle is at most an eighth of a turn, and its sliders lie within the
// ranges that a saved edit list holds.
bool CheckStorable(const PipelineParams& params, const char* operation);

// Each returns a new local reference.
jobject NewPipelineParams(JNIEnv* env, const PipelineParams& params);
jobject NewRectF(JNIEnv* env, const CropRect& rect);
jobject NewInitializationResult(JNIEnv* env, bool initialized, bool edit_list_set);

// A new ARGB_8888 bitmap that holds a copy of an image of bytes with 3 or 4 channels. Null when it
// cannot be made, which is logged in the name of the operation, with Java's exception cleared.
jobject NewBitmapOf(JNIEnv* env, const buffer_t& image, const char* operation);

// Null when a bitmap cannot be made, as for NewBitmapOf().
jobjectArray NewLookArray(JNIEnv* env, const std::vector<LookThumbnail>& thumbnails,
                          const char* operation);

void SetRectF(JNIEnv* env, jobject rect_f, const CropRect& rect);

}  // namespace kelvra_editing_mobile
