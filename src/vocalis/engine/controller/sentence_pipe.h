// Where an asynchronous session gets its sentences from.
#pragma once

#include <deque>

#include "vocalis/framework/threads/mutex.h"
#include "vocalis/schemas/markup/tts_markup.pb.h"

namespace speech::tts {

class SentenceReader {
 public:
  virtual ~SentenceReader() = default;

  // Positive when it gives a sentence, 0 when there are no more, and negative on failure.
  virtual int Read(Sentence* sentence) = 0;
};

// An unbounded queue between threads. Close it and wait for its reader before destroying it.
class SentencePipe : public SentenceReader {
 public:
  // Blocks while the pipe is open and empty. A closed pipe still gives what it holds.
  int Read(Sentence* sentence) override;

  // False once the pipe is closed.
  bool Write(const Sentence& sentence);

  void Close();

 private:
  sarno::Mutex mutex_;
  sarno::CondVar changed_;
  std::deque<Sentence> queue_;
  bool closed_ = false;
};

}  // namespace speech::tts
