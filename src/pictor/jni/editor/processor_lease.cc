#include "pictor/jni/editor/processor_lease.h"

#include <unordered_map>
#include <utility>

#include "base/mutex.h"

#undef LOG_SOURCE
#define LOG_SOURCE "java/com/velmor/android/apps/quillmark/jni/editor_interface"

namespace kelvra_editing_mobile {
namespace {

base::Mutex handle_mutex;
base::CondVar use_ended;

// The number of uses of each processor that has any. Needs the lock.
std::unordered_map<const EditProcessor*, int>& Uses() {
  static auto* uses = new std::unordered_map<const EditProcessor*, int>;
  return *uses;
}

}  // namespace

ProcessorLease::HandleLock::HandleLock() { handle_mutex.Lock(); }

ProcessorLease::HandleLock::~HandleLock() { handle_mutex.Unlock(); }

ProcessorLease::ProcessorLease(const HandleLock& /*held*/, EditProcessor* processor)
    : processor_(processor) {
  if (processor_ != nullptr) ++Uses()[processor_];
}

ProcessorLease::ProcessorLease(ProcessorLease&& other) noexcept
    : processor_(std::exchange(other.processor_, nullptr)) {}

ProcessorLease::~ProcessorLease() {
  if (processor_ == nullptr) return;
  const HandleLock lock;
  const auto use = Uses().find(processor_);
  if (--use->second == 0) {
    Uses().erase(use);
    use_ended.SignalAll();
  }
}

void ProcessorLease::Retire(EditProcessor* processor) {
  if (processor == nullptr) return;
  processor->CancelComputeEditingData();
  const HandleLock lock;
  while (Uses().count(processor) != 0) use_ended.Wait(&handle_mutex);
}

}  // namespace kelvra_editing_mobile
