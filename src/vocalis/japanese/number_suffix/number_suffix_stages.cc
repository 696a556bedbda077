// The number-suffix modifier as a pipeline stage: "NumberSuffixWordModifierResourceBuilder" reads
// the rule table and builds the modifier, which "JapaneseNumberSuffixWordModifierStream" runs on
// every utterance.
#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/japanese/number_suffix/number_suffix_word_modifier.h"

namespace speech::tts::japanese {
namespace {

class NumberSuffixWordModifierLoader : public ProtoResource<SuffixWordVerbalizerRules> {
 public:
  using Value = NumberSuffixWordModifier;

  std::unique_ptr<Value> Release() { return std::move(modifier_); }

 private:
  sarno::Res AfterLoad() override {
    auto verbalizer = std::make_unique<SuffixWordVerbalizer>();
    if (!verbalizer->Init(*proto_)) {
      return sarno::Res(sarno::kStatusInvalidParams, "Failed to initialize verbalizer!");
    }
    modifier_ = std::make_unique<NumberSuffixWordModifier>();
    modifier_->Init(std::move(verbalizer));
    return sarno::Res();
  }

  std::unique_ptr<NumberSuffixWordModifier> modifier_;
};

struct NumberSuffixWordModifierResourceBuilder
    : ProtoResourceBuilder<NumberSuffixWordModifierLoader> {
  NumberSuffixWordModifierResourceBuilder() : ProtoResourceBuilder("NumberSuffixWordModifier") {}
};

class JapaneseNumberSuffixWordModifierStream : public UtteranceUpdatingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams& refs) override {
    return resource_manager()->GetResource(refs.japanese_number_suffix_word_modifier_ref(),
                                           &modifier_);
  }

  bool UpdateUtterance(Utterance* utterance) override { return modifier_->Process(utterance); }

 private:
  const NumberSuffixWordModifier* modifier_ = nullptr;
};

REGISTER_CLASS(NumberSuffixWordModifierResourceBuilder);
REGISTER_CLASS(JapaneseNumberSuffixWordModifierStream);

}  // namespace
}  // namespace speech::tts::japanese
