// The natives of BufferedSpeexDecoder. An unsupported rate gives the handle 0, to which every
// question answers -1, as to a handle already destroyed; both are logged. The calls of several
// threads on one decoder take turns, since each goes on from where the last left the stream.

#include <android/log.h>

#include <cstdint>
#include <memory>
#include <string>

#include "jni/exceptions.h"
#include "jni/live_handles.h"
#include "jni/values.h"
#include "vocalis/engine/speex/native_speex_decoder.h"

#define SPEEX_NATIVE(name) \
  JNICALL Java_com_velmor_android_tts_network_BufferedSpeexDecoder_native_1##name

namespace {

using speech::tts::NativeSpeexDecoder;

constexpr jint kRefused = -1;

// The frame sizes are fixed when the decoder is made, so reading them needs no turn.
std::shared_ptr<NativeSpeexDecoder> DecoderOf(jlong handle, const char* operation) {
  return jni::LiveHandles::Find<NativeSpeexDecoder>(handle, operation);
}

bool HoldsRange(JNIEnv* env, jbyteArray array, jint offset, jint length) {
  return array != nullptr && offset >= 0 && length >= 0 &&
         int64_t{offset} + length <= env->GetArrayLength(array);
}

}  // namespace

extern "C" {

JNIEXPORT jlong SPEEX_NATIVE(start)(JNIEnv* env, jclass, jint sample_rate) {
  return jni::Guarded(
      env, [&] { return jni::LiveHandles::Add(NativeSpeexDecoder::Create(sample_rate)); });
}

JNIEXPORT jint SPEEX_NATIVE(getChunk)(JNIEnv* env, jclass, jlong handle, jbyteArray input,
                                      jint offset, jint length, jbyteArray output,
                                      jint output_size) {
  return jni::Guarded(env, [&]() -> jint {
    const auto decoder = jni::LiveHandles::TakeTurn<NativeSpeexDecoder>(handle, "getChunk");
    if (!decoder) return kRefused;
    if (!HoldsRange(env, input, offset, length) || !HoldsRange(env, output, 0, output_size)) {
      // Beyond its array, a range would be read or written outside the memory of the call.
      __android_log_write(ANDROID_LOG_ERROR, "speexwrapper",
                          "getChunk: the input range or the output size lies outside its array.");
      return kRefused;
    }
    // Only the chunk's own bytes are copied out of the array, and the samples are written back in
    // one call: neither array stays pinned while libspeex decodes, and nothing else of the caller's
    // arrays is read or written. The bytes and the result are the same as those of a pinned array.
    std::string chunk(length, '\0');
    env->GetByteArrayRegion(input, offset, length, reinterpret_cast<jbyte*>(chunk.data()));
    std::string samples;
    if (!decoder->DecodeChunk(chunk, output_size, &samples)) return kRefused;
    env->SetByteArrayRegion(output, 0, samples.size(), reinterpret_cast<jbyte*>(samples.data()));
    return samples.size();
  });
}

JNIEXPORT void SPEEX_NATIVE(destroy)(JNIEnv* env, jclass, jlong handle) {
  jni::Guarded(env, [&] { jni::LiveHandles::Release<NativeSpeexDecoder>(handle, "destroy"); });
}

JNIEXPORT jint SPEEX_NATIVE(getOutputFrameSize)(JNIEnv* env, jclass, jlong handle) {
  return jni::Guarded(env, [&] {
    const auto decoder = DecoderOf(handle, "getOutputFrameSize");
    return decoder != nullptr ? decoder->output_frame_size() : kRefused;
  });
}

JNIEXPORT jint SPEEX_NATIVE(getInputFrameSize)(JNIEnv* env, jclass, jlong handle) {
  return jni::Guarded(env, [&] {
    const auto decoder = DecoderOf(handle, "getInputFrameSize");
    return decoder != nullptr ? decoder->input_frame_size() : kRefused;
  });
}

}  // extern "C"
