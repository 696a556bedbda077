#include "base/mutex.h"

#include "base/logging.h"

namespace base {

void Mutex::Lock() { CHECK(0 == pthread_mutex_lock(&pthread_mutex_)); }

void Mutex::Unlock() { CHECK(0 == pthread_mutex_unlock(&pthread_mutex_)); }

void CondVar::Wait(Mutex* mu) { CHECK(0 == pthread_cond_wait(&cv_, &mu->pthread_mutex_)); }

void CondVar::Signal() { CHECK(0 == pthread_cond_signal(&cv_)); }

void CondVar::SignalAll() { CHECK(0 == pthread_cond_broadcast(&cv_)); }

}  // namespace base
