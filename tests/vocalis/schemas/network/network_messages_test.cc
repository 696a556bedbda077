// The wire forms and defaults of the network log, quantisation and softmax-tree messages, against
// bytes written by hand.
#include <gmock/gmock.h>

#include <string>

#include "vocalis/schemas/network/hierarchical_softmax_tree.pb.h"
#include "vocalis/schemas/network/network_inference_log.pb.h"
#include "vocalis/schemas/network/network_quantization_config.pb.h"

namespace {

using std::string_literals::operator""s;

TEST(NetworkMessages, UnsetFieldsReadAsTheirDefaults) {
  EXPECT_EQ(tav::NetworkInferenceStepLog().inference_step(), 1);
  EXPECT_EQ(tav::LayerQuantizationConfig().percentile_in_range(), 100);
  EXPECT_EQ(tav::LayerQuantizationConfig().weight_storage(), tav::TYPE_FLOAT);
  const kordel::HierarchicalSoftmaxTreeDefinition tree;
  EXPECT_TRUE(tree.frugal_mode());
  EXPECT_EQ(tree.max_block_width(), 0);
  const kordel::HierarchicalSoftmaxTreeDefinition::Vocabulary vocabulary;
  EXPECT_EQ(vocabulary.file_format(), vocabulary.STANDARD);
  EXPECT_EQ(vocabulary.flex_num_special_events(), 3);
  EXPECT_EQ(vocabulary.flex_voc_size(), -1);
  EXPECT_EQ(kordel::HierarchicalSoftmaxTreeDefinition::Huffman().tree_node_width(), 2);
}

TEST(NetworkMessages, ALayerLogsOutputsOneTagEachThenItsKindsRecord) {
  tav::LayerInferenceLog log;
  log.add_outputs(1);
  log.add_outputs(-2);
  tav::InputWeightLog* min =
      log.MutableExtension(tav::DnnLayerInferenceLog::ext)->add_weight_dot_input_min();
  min->set_connection_id(3);
  min->set_weight(0.5f);
  // Field 1 as fixed32 twice; field 1000 (tag 0x1f42) holding field 1 holding id 3 and 0.5.
  const std::string expected = "\x0d\x00\x00\x80\x3f"s + "\x0d\x00\x00\x00\xc0"s + "\xc2\x3e\x09"s +
                               "\x0a\x07\x08\x03\x15\x00\x00\x00\x3f"s;
  EXPECT_EQ(log.SerializeAsString(), expected);

  // The quantisation record of a kind reads the log record of that kind.
  tav::DnnLayerQuantizationConfig config;
  ASSERT_TRUE(
      config.ParseFromString(log.GetExtension(tav::DnnLayerInferenceLog::ext).SerializeAsString()));
  ASSERT_EQ(config.weight_dot_input_min_size(), 1);
  EXPECT_EQ(config.weight_dot_input_min(0).connection_id(), 3);
  EXPECT_EQ(config.weight_dot_input_min(0).weight(), 0.5f);
}

TEST(NetworkMessages, SpecialEventFrequenciesArePackedAndReadEitherWay) {
  kordel::HierarchicalSoftmaxTreeDefinition::Vocabulary vocabulary;
  vocabulary.add_flex_special_event_freqs(5);
  vocabulary.add_flex_special_event_freqs(300);
  EXPECT_EQ(vocabulary.SerializeAsString(), "\x32\x03\x05\xac\x02"s);
  kordel::HierarchicalSoftmaxTreeDefinition::Vocabulary unpacked;
  ASSERT_TRUE(unpacked.ParseFromString("\x30\x05\x30\xac\x02"s));
  EXPECT_THAT(unpacked.flex_special_event_freqs(), testing::ElementsAre(5, 300));

  // A link needs its parent.
  kordel::HierarchicalSoftmaxTreeDefinition::ExplicitHierarchy::Link link;
  EXPECT_FALSE(link.ParseFromString("\x10\x04"s));
  EXPECT_TRUE(link.ParseFromString("\x08\x01\x10\x04"s));
}

}  // namespace
