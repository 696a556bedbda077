// The natives of StabilizeImages. Each call finds its context through the object's "handle"
// field; a call on an object without a live context (never created, or destroyed) is refused.
// The application's threads may share one object: their calls on it take turns, so that a camera
// thread may add frames while another stabilises.

#include <jni.h>

#include <memory>
#include <optional>

#include "base/logging.h"
#include "jni/exceptions.h"
#include "jni/live_handles.h"
#include "jni/references.h"
#include "jni/values.h"
#include "pictor/image/android_bitmap.h"
#include "pictor/jni/stabilize/stabilize_images_context.h"

using kelvra_editing_mobile_jni_util::PixelBytesAndroidBitmap;
using video::stabilization::StabilizeImagesContext;

#define NATIVE(name) \
  Java_com_velmor_android_libraries_morvane_stabilizeimages_StabilizeImages_##name

namespace {

jfieldID HandleField(JNIEnv* env, jobject object) {
  const jni::LocalRef<jclass> type(env, env->GetObjectClass(object));
  return env->GetFieldID(type.get(), "handle", "J");
}

// Runs `body` with the context once no other call has it, or answers `refused` without one.
template <typename Result, typename Body>
Result WithContext(JNIEnv* env, jobject object, const char* operation, Result refused,
                   Body&& body) {
  return jni::Guarded(env, [&]() -> Result {
    const jlong handle = env->GetLongField(object, HandleField(env, object));
    const auto context = jni::LiveHandles::TakeTurn<StabilizeImagesContext>(handle, operation);
    return context ? body(*context) : refused;
  });
}

void SetValue(JNIEnv* env, jobject holder, int value) {
  const jni::LocalRef<jclass> type(env, env->GetObjectClass(holder));
  env->SetIntField(holder, env->GetFieldID(type.get(), "value", "I"), value);
}

// The bytes per element of a direct buffer, whose capacity counts elements.
int ElementSize(JNIEnv* env, jobject buffer) {
  static constexpr struct {
    const char* type;
    int size;
  } kBuffers[] = {{"java/nio/ByteBuffer", 1},  {"java/nio/ShortBuffer", 2},
                  {"java/nio/CharBuffer", 2},  {"java/nio/IntBuffer", 4},
                  {"java/nio/FloatBuffer", 4}, {"java/nio/LongBuffer", 8},
                  {"java/nio/DoubleBuffer", 8}};
  for (const auto& row : kBuffers) {
    const jni::LocalRef<jclass> type(env, env->FindClass(row.type));
    if (type && env->IsInstanceOf(buffer, type.get())) return row.size;
  }
  return 0;
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL NATIVE(nativeCreate)(JNIEnv* env, jclass) {
  return jni::Guarded(
      env, [] { return jni::LiveHandles::Add(std::make_shared<StabilizeImagesContext>()); });
}

// The handle field keeps its value: a released handle is never handed out again, so later calls
// with it are refused.
JNIEXPORT void JNICALL NATIVE(nativeDestroy)(JNIEnv* env, jobject object) {
  jni::Guarded(env, [&] {
    const jlong handle = env->GetLongField(object, HandleField(env, object));
    if (handle == 0) return;
    jni::LiveHandles::Release<StabilizeImagesContext>(handle, "nativeDestroy");
  });
}

JNIEXPORT jint JNICALL NATIVE(addImage)(JNIEnv* env, jobject object, jobject bitmap) {
  return WithContext(env, object, "addImage", jint{-1}, [&](StabilizeImagesContext& context) {
    const PixelBytesAndroidBitmap frame(env, bitmap);
    return jint{context.AddImage(frame.buffer())};
  });
}

JNIEXPORT jboolean JNICALL NATIVE(stabilize)(JNIEnv* env, jobject object) {
  return WithContext(env, object, "stabilize", jboolean{JNI_FALSE},
                     [](StabilizeImagesContext& context) { return jboolean{context.Stabilize()}; });
}

JNIEXPORT jboolean JNICALL NATIVE(getOutput)(JNIEnv* env, jobject object, jint index, jobject input,
                                             jobject output) {
  return WithContext(
      env, object, "getOutput", jboolean{JNI_FALSE}, [&](StabilizeImagesContext& context) {
        const PixelBytesAndroidBitmap output_pixels(env, output);
        // Batch mode reads no input, and the application may pass none.
        std::optional<PixelBytesAndroidBitmap> input_pixels;
        if (input != nullptr) input_pixels.emplace(env, input);
        const buffer_t no_input = {};
        return jboolean{context.GetOutput(index, input_pixels ? input_pixels->buffer() : no_input,
                                          output_pixels.buffer())};
      });
}

JNIEXPORT jintArray JNICALL NATIVE(getSelectedIndices)(JNIEnv* env, jobject object) {
  return WithContext(
      env, object, "getSelectedIndices", jintArray{}, [&](StabilizeImagesContext& context) {
        const std::vector<int>& indices = context.selected_indices();
        return jni::NewIntArray(env, std::vector<jint>(indices.begin(), indices.end()));
      });
}

JNIEXPORT jint JNICALL NATIVE(getOutputWidth)(JNIEnv* env, jobject object) {
  return WithContext(env, object, "getOutputWidth", jint{0},
                     [](StabilizeImagesContext& context) { return jint{context.output_width()}; });
}

JNIEXPORT jint JNICALL NATIVE(getOutputHeight)(JNIEnv* env, jobject object) {
  return WithContext(env, object, "getOutputHeight", jint{0},
                     [](StabilizeImagesContext& context) { return jint{context.output_height()}; });
}

JNIEXPORT void JNICALL NATIVE(clearImages)(JNIEnv* env, jobject object) {
  WithContext(env, object, "clearImages", 0, [](StabilizeImagesContext& context) {
    context.ClearImages();
    return 0;
  });
}

JNIEXPORT void JNICALL NATIVE(setStreamingMode)(JNIEnv* env, jobject object, jboolean streaming) {
  WithContext(env, object, "setStreamingMode", 0, [&](StabilizeImagesContext& context) {
    context.SetStreamingMode(streaming != JNI_FALSE);
    return 0;
  });
}

JNIEXPORT void JNICALL NATIVE(getMappingGridDimensions)(JNIEnv* env, jobject object, jobject width,
                                                        jobject height, jobject spacing) {
  WithContext(env, object, "getMappingGridDimensions", 0, [&](StabilizeImagesContext& context) {
    if (width == nullptr || height == nullptr || spacing == nullptr) {
      LOG(ERROR) << "getMappingGridDimensions: every holder must be given.";
      return 0;
    }
    int values[3] = {};
    if (!context.GetMappingGridDimensions(&values[0], &values[1], &values[2])) return 0;
    SetValue(env, width, values[0]);
    SetValue(env, height, values[1]);
    SetValue(env, spacing, values[2]);
    return 0;
  });
}

JNIEXPORT void JNICALL NATIVE(setSelectedFrameRatio)(JNIEnv* env, jobject object, jfloat ratio) {
  WithContext(env, object, "setSelectedFrameRatio", 0, [&](StabilizeImagesContext& context) {
    context.SetSelectedFrameRatio(ratio);
    return 0;
  });
}

JNIEXPORT void JNICALL NATIVE(setDebugMode)(JNIEnv* env, jobject object, jboolean debug) {
  WithContext(env, object, "setDebugMode", 0, [&](StabilizeImagesContext& context) {
    context.SetDebugMode(debug != JNI_FALSE);
    return 0;
  });
}

JNIEXPORT void JNICALL NATIVE(getMappingGrid)(JNIEnv* env, jobject object, jint index,
                                              jobject buffer) {
  WithContext(env, object, "getMappingGrid", 0, [&](StabilizeImagesContext& context) {
    // A buffer that is not direct has no address and no capacity.
    auto* address =
        buffer != nullptr ? static_cast<uint8_t*>(env->GetDirectBufferAddress(buffer)) : nullptr;
    const int64_t capacity_bytes =
        address != nullptr ? env->GetDirectBufferCapacity(buffer) * ElementSize(env, buffer) : 0;
    context.GetMappingGrid(index, address, capacity_bytes);
    return 0;
  });
}

}  // extern "C"
