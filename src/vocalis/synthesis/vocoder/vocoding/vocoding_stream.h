// The pipeline stage "VocodingStream": turns each utterance's vocoder parameters into 16-bit
// samples, the whole utterance at once or, in buffered mode, in chunks of the session's buffer
// size. An utterance of in-domain unit selection passes untouched, and so does every later one.
#pragma once

#include <cstdint>
#include <memory>

#include "vocalis/engine/stages/buffered_synthesis_state.h"
#include "vocalis/engine/stages/utterance_streaming_stream.h"
#include "vocalis/synthesis/vocoder/vocoding/vocoding.h"

namespace speech::tts {

class VocodingStream : public UtteranceStreamingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams& references) override;
  std::unique_ptr<Utterance> FirstChunk() override;
  std::unique_ptr<Utterance> NextChunk() override;
  bool ShouldBypass(const Utterance& utterance) override;

  // Prepares buffered synthesis of output_.
  virtual bool InitializeBuffered();
  // Synthesizes all of output_ at once.
  virtual bool Run();
  // Synthesizes frames until a chunk is full; `finished` once every frame is done.
  virtual bool FillBuffer(bool* finished);

  int64_t session_id_ = 0;
  bool buffered_mode_ = false;
  int32_t audio_buffer_size_ = 1024;
  float output_sample_rate_ = 0;
  const VocodingData* vocoding_data_ = nullptr;
  Vocoding algo_;
  BufferedSynthesisState buf_state_;
  std::unique_ptr<int16_t[]> audio_buffer_;
  std::unique_ptr<Utterance> output_;
  int32_t frame_index_ = 0;
};

}  // namespace speech::tts
