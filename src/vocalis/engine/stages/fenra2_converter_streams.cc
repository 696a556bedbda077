// The stages between a pipeline's parts that work on different forms of the utterance. A definition
// names them by their classes.

#include <memory>

#include "vocalis/engine/utterance/fenra2_utterance_converter.h"
#include "vocalis/framework/streams/proto_input_stream.h"

namespace speech::tts {
namespace {

// A failed conversion leaves only the converter's own lines in the log; the read then fails.
class NewUtteranceToFenra2ConverterStream : public ProtoInputStream<Utterance, fenra::UtteranceP> {
 protected:
  std::unique_ptr<fenra::UtteranceP> Convert(const Utterance& input) override {
    auto output = std::make_unique<fenra::UtteranceP>();
    if (!ConvertToFenra2Utterance(input, output.get(), Specification::PARAMETRIC_SYNTHESIS)) {
      return nullptr;
    }
    return output;
  }
};

class Fenra2ToNewUtteranceConverterStream : public ProtoInputStream<fenra::UtteranceP, Utterance> {
 protected:
  std::unique_ptr<Utterance> Convert(const fenra::UtteranceP& input) override {
    auto output = std::make_unique<Utterance>();
    if (!ConvertFromFenra2Utterance(input, output.get(), Specification::NONE)) return nullptr;
    return output;
  }
};

REGISTER_CLASS(NewUtteranceToFenra2ConverterStream);
REGISTER_CLASS(Fenra2ToNewUtteranceConverterStream);

}  // namespace
}  // namespace speech::tts
