// Keeps an edit processor alive while a native uses it.
//
// Java may dispose of a renderer while another thread still works with its processor, as when the
// editor closes during computeEditingData. Natives read the handle and count a use under one lock,
// under which dispose also takes the handle away; the processor is then destroyed once the uses
// that began have ended. Its computation is cancelled first, so that the wait is short.
#pragma once

#include <memory>

#include "pictor/editor/edit_processor.h"

namespace kelvra_editing_mobile {

// One use of a processor, or none.
class ProcessorLease {
 public:
  // The lock under which natives read and write the renderer's handles: those of processors, and of
  // pending edit lists.
  class HandleLock {
   public:
    HandleLock();
    ~HandleLock();
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;
  };

  ProcessorLease() = default;
  ProcessorLease(const HandleLock& held, EditProcessor* processor);
  ProcessorLease(ProcessorLease&& other) noexcept;
  ProcessorLease& operator=(ProcessorLease&&) = delete;
  ~ProcessorLease();

  // Cancels the computation of a processor whose handle Java no longer has, and returns once no
  // native uses it any more. Call it without the lock.
  static void Retire(EditProcessor* processor);

  EditProcessor& operator*() const { return *processor_; }
  explicit operator bool() const { return processor_ != nullptr; }

 private:
  EditProcessor* processor_ = nullptr;
};

}  // namespace kelvra_editing_mobile
