#include "vocalis/framework/threads/thread.h"

#include <cstdio>
#include <cstring>

#include "base/logging.h"
#include "vocalis/framework/catching.h"

namespace sarno {

void* Thread::ThreadMain(void* self) {
  auto* thread = static_cast<Thread*>(self);
  thread->run_status_ = CatchingExceptions([thread] { return thread->Run(); });
  return nullptr;
}

Res Thread::Start() {
  if (joinable_) return Res();
  if (const int error = pthread_create(&handle_, nullptr, ThreadMain, this)) {
    LOG(ERROR) << "Thread create failed: " << std::strerror(error) << "\n";
    return Res(kStatusThreadCreateFailed, std::strerror(error));
  }
  joinable_ = true;
  return Res();
}

Res Thread::Join() {
  const int error = joinable_ ? pthread_join(handle_, nullptr) : 0;
  if (error == 0) joinable_ = false;
  if (run_status_.is_error()) return run_status_;
  if (error == 0) return Res();
  std::fprintf(stderr, "Thread join failed: %s\n", std::strerror(error));
  return Res(kStatusThreadJoinFailed, std::strerror(error));
}

}  // namespace sarno
