// The stages between a pipeline's parts that work on different forms of the utterance. A definition
// names them by their classes.

#include <memory>

#include "vocalis/engine/utterance/fenra2_utterance_converter.h"
#include "vocalis/framework/streams/proto_input_stream.h"

namespace speech::tts {
namespace {

class NewUtteranceToFenra2ConverterStream : public ProtoInputStream<Utterance, fenra::UtteranceP> {
 protected:
  std::unique_ptr<fenra::UtteranceP> Convert(const Utterance& input) override {
    return ConvertToFenra2Utterance(input, Specification::PARAMETRIC_SYNTHESIS);
  }
};

class Fenra2ToNewUtteranceConverterStream : public ProtoInputStream<fenra::UtteranceP, Utterance> {
 protected:
  std::unique_ptr<Utterance> Convert(const fenra::UtteranceP& input) override {
    return ConvertFromFenra2Utterance(input, Specification::NONE);
  }
};

REGISTER_CLASS(NewUtteranceToFenra2ConverterStream);
REGISTER_CLASS(Fenra2ToNewUtteranceConverterStream);

}  // namespace
}  // namespace speech::tts
