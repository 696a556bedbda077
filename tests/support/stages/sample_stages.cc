// Two small stages that the tests' definitions name by their classes.

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/engine/stages/utterance_streaming_stream.h"
#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/engine/text/normalization.h"
#include "vocalis/engine/utterance/audio_buffers.h"

namespace speech::tts {
namespace {

// "Speaks" each byte of the sentence's texts as one sample at 8 kHz. A first chunk without audio is
// followed by chunks of the session's buffer size. A '!' fails its chunk.
class BytesAsSamplesStream : public UtteranceStreamingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams&) override { return sarno::Res(); }
  bool ShouldBypass(const Utterance&) override { return false; }

  std::unique_ptr<Utterance> FirstChunk() override {
    unspoken_.clear();
    for (const Say& say : utterance_.sentence().say()) unspoken_ += say.text();
    auto chunk = std::make_unique<Utterance>(utterance_);
    chunk->mutable_streaming_info()->set_state(StreamingInfo::STATE_INITIAL);
    return chunk;
  }

  std::unique_ptr<Utterance> NextChunk() override {
    const std::string bytes = unspoken_.substr(0, session_params().audio_buffer_size());
    unspoken_.erase(0, bytes.size());
    if (bytes.find('!') != std::string::npos) return nullptr;

    std::vector<int16_t> samples;
    for (const char byte : bytes) samples.push_back(static_cast<uint8_t>(byte));
    auto chunk = std::make_unique<Utterance>();
    FillAudioBufferFromWaveform(samples, 8000, chunk->mutable_audio());
    chunk->mutable_streaming_info()->set_state(
        unspoken_.empty() ? StreamingInfo::STATE_COMPLETED : StreamingInfo::STATE_IN_PROGRESS);
    return chunk;
  }

 private:
  std::string unspoken_;
};

// Adds two forms of the first text to `segmenter_output`: NFC, made on the reader's thread, and
// NFKC, made on a new native thread.
class NormalizingStream : public UtteranceUpdatingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams&) override { return sarno::Res(); }

  bool UpdateUtterance(Utterance* utterance) override {
    const std::string& text = utterance->sentence().say(0).text();
    return NormalizeNfc(text, utterance->add_segmenter_output()) &&
           std::async(std::launch::async, NormalizeNfkc, text, utterance->add_segmenter_output())
               .get();
  }
};

REGISTER_CLASS(BytesAsSamplesStream);
REGISTER_CLASS(NormalizingStream);

}  // namespace
}  // namespace speech::tts
