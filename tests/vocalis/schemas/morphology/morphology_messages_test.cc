// The exchange forms of analyses and models: found by name, and complete only with their
// required fields.
#include <gmock/gmock.h>
#include <google/protobuf/descriptor.h>

#include "vocalis/schemas/morphology/grad_boost_model_suite.pb.h"
#include "vocalis/schemas/morphology/morphology.pb.h"

namespace {

TEST(MorphologyMessages, AreFoundByName) {
  const auto* pool = google::protobuf::DescriptorPool::generated_pool();
  for (const char* name :
       {"nlp.morphology.Attribute", "nlp.morphology.AnalyzedToken", "nlp.morphology.AnalyzerOutput",
        "nlp.morphology.GeneratedToken", "nlp.morphology.GeneratorOutput",
        "grad_boost.ModelHeaderPB", "grad_boost.FeaturePB", "grad_boost.FeatureIdPB",
        "grad_boost.ModelSuitePB"}) {
    EXPECT_NE(pool->FindMessageTypeByName(name), nullptr) << name;
  }
  EXPECT_EQ(nlp::morphology::AnalyzedToken::descriptor()->FindFieldByName("byte_offset")->number(),
            3);
}

TEST(MorphologyMessages, AreInitialisedWithTheirRequiredFields) {
  nlp::morphology::AnalyzerOutput output;
  nlp::morphology::AnalyzedToken* token = output.add_analyzed_tokens();
  EXPECT_FALSE(output.IsInitialized());
  token->set_token("кот");
  nlp::morphology::Attribute* attribute = token->add_attributes();
  attribute->set_key("POS");
  EXPECT_FALSE(output.IsInitialized());
  attribute->set_value("N");
  EXPECT_TRUE(output.IsInitialized());

  grad_boost::ModelSuitePB suite;
  suite.set_name("POS");
  suite.mutable_header()->add_label("N");
  EXPECT_FALSE(suite.IsInitialized());
  suite.mutable_header()->set_max_feature_id(7);
  suite.add_model_weights()->set_id(3);
  EXPECT_TRUE(suite.IsInitialized());
}

}  // namespace
