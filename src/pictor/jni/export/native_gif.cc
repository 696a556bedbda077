// The native of NativeGif: a bitmap to one frame of an animation.

#include "jni/exceptions.h"
#include "jni/values.h"
#include "pictor/export/gif/frame_encoder.h"
#include "pictor/image/android_bitmap.h"

extern "C" JNIEXPORT jbyteArray
Java_com_velmor_kelvra_curation_android_common_animation_NativeGif_encodeImage(
    JNIEnv* env, jclass, jobject bitmap, jint frame_index, jint frame_count, jint delay_ms,
    jint disposal, jboolean user_input, jboolean transparent, jint loop_count) {
  namespace gif = kelvra_editing_util_encoding_gif;
  return jni::Guarded(env, [&] {
    const kelvra_editing_mobile_jni_util::PixelBytesAndroidBitmap image(env, bitmap);
    const gif::FrameOptions options = {
        frame_index, frame_count, delay_ms, disposal, user_input != JNI_FALSE, loop_count};
    return jni::NewByteArray(env, gif::EncodeImage(image.buffer(), options, transparent));
  });
}
