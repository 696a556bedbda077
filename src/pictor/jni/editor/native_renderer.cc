#include "pictor/jni/editor/native_renderer.h"

#include "base/logging.h"
#include "jni/references.h"

namespace kelvra_editing_mobile {

jfieldID RendererFields::Find(const char* name, const char* signature) const {
  const jni::LocalRef type(env_, env_->GetObjectClass(renderer_));
  if (!type) {
    LOG(ERROR) << "Could not get renderer object class";
    return nullptr;
  }
  const jfieldID field = env_->GetFieldID(type.get(), name, signature);
  if (field == nullptr) {
    env_->ExceptionClear();
    LOG(ERROR) << "Could not get renderer " << name << " field id";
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

ProcessorLease RendererFields::FindProcessor(const char* operation) const {
  const ProcessorLease::HandleLock lock;
  auto* processor = jni::FromHandle<EditProcessor>(GetHandle(kProcessorHandle).value_or(0));
  LOG_IF(ERROR, processor == nullptr) << operation << ": invalid edit processor handle.";
  return ProcessorLease(lock, processor);
}

std::optional<std::unique_ptr<EditProcessor>> RendererFields::ReplaceProcessor(
    std::unique_ptr<EditProcessor> next) const {
  std::optional<jlong> previous;
  {
    const ProcessorLease::HandleLock lock;
    previous = GetHandle(kProcessorHandle);
    if (!previous || !SetHandle(kProcessorHandle, jni::ToHandle(next.get()))) return std::nullopt;
    next.release();  // Java owns it now.
  }
  return ProcessorLease::Retire(jni::FromHandle<EditProcessor>(*previous));
}

}  // namespace kelvra_editing_mobile
