#include "pictor/jni/editor/native_renderer.h"

#include "base/logging.h"
#include "jni/references.h"
#include "pictor/jni/editor/preview_lock.h"

#undef LOG_SOURCE
#define LOG_SOURCE "java/com/velmor/android/apps/quillmark/jni/editor_interface"

namespace kelvra_editing_mobile {

jfieldID RendererFields::Find(const char* name, const char* signature) const {
  const jni::LocalRef type(env_, env_->GetObjectClass(renderer_));
  if (!type) {
    if (native_ == nullptr) {
      LOG(ERROR) << "Could not get renderer object class";
    } else {
      LOG(ERROR) << native_ << ": could not get renderer object class";
    }
    return nullptr;
  }
  const jfieldID field = env_->GetFieldID(type.get(), name, signature);
  if (field == nullptr) {
    env_->ExceptionClear();
    if (native_ == nullptr) {
      LOG(ERROR) << "Could not get renderer " << name << " field id";
    } else {
      LOG(ERROR) << native_ << ": could not get renderer " << name << " fieldID";
    }
  }
  return field;
}

std::optional<bool> RendererFields::GetFlag(const char* name) const {
  const jfieldID field = Find(name, "Z");
  if (field == nullptr) return std::nullopt;
  return env_->GetBooleanField(renderer_, field);
}

bool RendererFields::SetFlag(const char* name, bool value) const {
  const jfieldID field = Find(name, "Z");
  if (field != nullptr) env_->SetBooleanField(renderer_, field, value);
  return field != nullptr;
}

std::optional<jlong> RendererFields::GetHandle(const char* name) const {
  const jfieldID field = Find(name, "J");
  if (field == nullptr) return std::nullopt;
  return env_->GetLongField(renderer_, field);
}

bool RendererFields::SetHandle(const char* name, jlong handle) const {
  const jfieldID field = Find(name, "J");
  if (field != nullptr) env_->SetLongField(renderer_, field, handle);
  return field != nullptr;
}

// The live handles own the processors. A handle is released only after the field has let it go
// under the lock, so a processor found under the lock is alive, and its counted use holds off the
// release until it ends.
ProcessorLease RendererFields::FindProcessor(const char* operation) const {
  const ProcessorLease::HandleLock lock;
  const jlong handle = GetHandle(kProcessorHandle).value_or(0);
  EditProcessor* processor =
      handle != 0 ? jni::LiveHandles::Find<EditProcessor>(handle, operation).get() : nullptr;
  LOG_IF(ERROR, processor == nullptr) << operation << ": invalid edit processor handle.";
  return ProcessorLease(lock, processor);
}

std::optional<std::shared_ptr<EditProcessor>> RendererFields::ReplaceProcessor(
    std::unique_ptr<EditProcessor> next) const {
  std::optional<jlong> previous;
  {
    const ProcessorLease::HandleLock lock;
    previous = GetHandle(kProcessorHandle);
    if (!previous) return std::nullopt;
    const jlong handle = jni::LiveHandles::Add(std::move(next));
    if (!SetHandle(kProcessorHandle, handle)) {
      jni::LiveHandles::Release<EditProcessor>(handle, kProcessorHandle);
      return std::nullopt;
    }
  }
  if (*previous == 0) return std::shared_ptr<EditProcessor>();
  std::shared_ptr<EditProcessor> retired =
      jni::LiveHandles::Release<EditProcessor>(*previous, kProcessorHandle);
  ProcessorLease::Retire(retired.get());
  if (retired != nullptr) HeldPreview()->ForgetProcessor(*retired);
  return retired;
}

}  // namespace kelvra_editing_mobile
