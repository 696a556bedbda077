// What the natives of the Java class NativeRenderer share: their names, and the receiver's fields.
#pragma once

#include <jni.h>

#include <memory>
#include <optional>

#include "jni/exceptions.h"
#include "jni/live_handles.h"
#include "jni/values.h"
#include "pictor/editor/edit_processor.h"
#include "pictor/jni/editor/processor_lease.h"

#define NATIVE_RENDERER_METHOD(result, name) \
  extern "C" JNIEXPORT result                \
      Java_com_velmor_android_apps_quillmark_nativebridge_NativeRenderer_##name

namespace kelvra_editing_mobile {

inline constexpr char kProcessorHandle[] = "editProcessorHandle";
inline constexpr char kEditListHandle[] = "editListHandle";
inline constexpr char kIsEditListValid[] = "isEditListValid";
inline constexpr char kIsNdeEnabled[] = "isNDEEnabled";

// A field that cannot be found is logged, leaves no exception, and gives none or false.
class RendererFields {
 public:
  RendererFields(JNIEnv* env, jobject renderer) : env_(env), renderer_(renderer) {}
  // Look-up failures are then logged in the native's own words, such as
  // "dispose: could not get renderer object class".
  RendererFields(JNIEnv* env, jobject renderer, const char* native)
      : env_(env), renderer_(renderer), native_(native) {}

  std::optional<bool> GetFlag(const char* name) const;
  bool SetFlag(const char* name, bool value) const;

  std::optional<jlong> GetHandle(const char* name) const;
  bool SetHandle(const char* name, jlong handle) const;

  // Gives the field the live handle of the object, and releases the one that it had, whose object
  // is returned: null when there was none, or when that handle was not live (which is logged).
  // Without the field the object is destroyed. Threads that exchange at once take turns, so that
  // each handle is released once and none is lost.
  template <typename T>
  std::optional<std::shared_ptr<T>> Exchange(const char* name, std::unique_ptr<T> object) const {
    std::optional<jlong> previous;
    {
      const ProcessorLease::HandleLock lock;
      previous = GetHandle(name);
      if (!previous) return std::nullopt;
      SetHandle(name, jni::LiveHandles::Add(std::move(object)));
    }
    if (*previous == 0) return std::shared_ptr<T>();
    return jni::LiveHandles::Release<T>(*previous, name);
  }

  // Logs in the name of the operation when there is none, or its handle is not live.
  ProcessorLease FindProcessor(const char* operation) const;

  // Gives the renderer the next processor, which may be none, and returns the one that it had once
  // no native uses that any more. Empty when the field cannot be found; the next is then destroyed.
  std::optional<std::shared_ptr<EditProcessor>> ReplaceProcessor(
      std::unique_ptr<EditProcessor> next) const;

 private:
  jfieldID Find(const char* name, const char* signature) const;

  JNIEnv* const env_;
  const jobject renderer_;
  const char* const native_ = nullptr;
};

// Runs a native's body(EditProcessor&) under jni::Guarded(). Without a processor the result is
// false or null.
template <typename Body>
auto WithProcessor(JNIEnv* env, jobject renderer, const char* operation, Body body) {
  using Result = decltype(body(std::declval<EditProcessor&>()));
  return jni::Guarded(env, [&] {
    const ProcessorLease processor = RendererFields(env, renderer).FindProcessor(operation);
    return processor ? body(*processor) : Result();
  });
}

}  // namespace kelvra_editing_mobile
