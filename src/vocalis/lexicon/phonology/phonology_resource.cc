// The resource "Phonology": a Phonology, built from a file of PhonologyDefinitions.
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/lexicon/phonology/phonology.h"

namespace speech::tts {
namespace {

class PhonologyResource : public ProtoResource<PhonologyDefinitions> {
 public:
  using Value = Phonology;

  std::unique_ptr<Phonology> Release() { return std::move(phonology_); }

 private:
  sarno::Res AfterLoad() override {
    phonology_ = std::make_unique<Phonology>();
    if (phonology_->Init(*proto_)) return sarno::Res();
    return sarno::Res(sarno::kStatusInvalidParams, "Failed to initialize phonology");
  }

  std::unique_ptr<Phonology> phonology_;
};

struct PhonologyResourceBuilder : ProtoResourceBuilder<PhonologyResource> {
  PhonologyResourceBuilder() : ProtoResourceBuilder("Phonology") {}
};

REGISTER_CLASS(PhonologyResourceBuilder);

}  // namespace
}  // namespace speech::tts
