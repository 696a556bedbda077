#include "vocalis/engine/controller/sentence_pipe.h"

#include <utility>

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/controller/local/async_pipeline_runner"

namespace speech::tts {

int SentencePipe::Read(Sentence* sentence) {
  const sarno::MutexLock lock(&mutex_);
  while (queue_.empty()) {
    if (closed_) return 0;
    changed_.Wait(&mutex_);
  }
  *sentence = std::move(queue_.front());
  queue_.pop_front();
  return 1;
}

bool SentencePipe::Write(const Sentence& sentence) {
  const sarno::MutexLock lock(&mutex_);
  if (closed_) return false;
  queue_.push_back(sentence);
  changed_.SignalAll();
  return true;
}

void SentencePipe::Close() {
  const sarno::MutexLock lock(&mutex_);
  closed_ = true;
  changed_.SignalAll();
}

}  // namespace speech::tts
