// The speech library's lock and condition variable: the shared ones, with its own check texts.
#pragma once

#include "base/mutex.h"

namespace sarno {

inline constexpr base::MutexCheckTexts kMutexCheckTexts = {
    "pthread_mutex_lock(&mutex_) == kNoError", "pthread_mutex_unlock(&mutex_) == kNoError",
    "pthread_cond_wait(&cv_, &mu->mutex_) == kNoError", "pthread_cond_signal(&cv_) == 0",
    "pthread_cond_broadcast(&cv_) == 0"};

using Mutex = base::BasicMutex<kMutexCheckTexts>;
using MutexLock = base::BasicMutexLock<Mutex>;
using CondVar = base::BasicCondVar<kMutexCheckTexts>;

}  // namespace sarno
