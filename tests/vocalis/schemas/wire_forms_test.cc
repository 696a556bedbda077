// The encodings that stored voices and the application rely on, against hand-written bytes and
// text.

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vocalis/schemas/acoustics/acoustic_frame_config.pb.h"
#include "vocalis/schemas/acoustics/mean_stddev.pb.h"
#include "vocalis/schemas/acoustics/wavegen_config.pb.h"
#include "vocalis/schemas/controller/session_params.pb.h"
#include "vocalis/schemas/controller/tts_controller_event.pb.h"
#include "vocalis/schemas/controller/utterance_to_event_params.pb.h"
#include "vocalis/schemas/features/features.pb.h"
#include "vocalis/schemas/fenra2/frame.pb.h"
#include "vocalis/schemas/fenra2/item.pb.h"
#include "vocalis/schemas/fenra2/stats.pb.h"
#include "vocalis/schemas/interchange/fenra.pb.h"
#include "vocalis/schemas/interchange/linguistic_utterance.pb.h"
#include "vocalis/schemas/interchange/trevask_message_set.pb.h"
#include "vocalis/schemas/linguistic/syllable.pb.h"
#include "vocalis/schemas/linguistic/token.pb.h"
#include "vocalis/schemas/linguistic/word.pb.h"
#include "vocalis/schemas/markup/advanced_voice_mod.pb.h"
#include "vocalis/schemas/markup/tts_markup.pb.h"
#include "vocalis/schemas/params/resource_reference_params.pb.h"
#include "vocalis/schemas/phonology/phonology_defs.pb.h"
#include "vocalis/schemas/pipeline/pipeline.pb.h"
#include "vocalis/schemas/resources/fst_search_params.pb.h"
#include "vocalis/schemas/resources/lexicon_resource_params.pb.h"
#include "vocalis/schemas/textnorm/homograph_definitions.pb.h"
#include "vocalis/schemas/textnorm/roman_numeral_context_words.pb.h"
#include "vocalis/schemas/textnorm/textnorm_diagnostics.pb.h"
#include "vocalis/schemas/unit_selection/unit.pb.h"
#include "vocalis/schemas/unit_selection/unit_selection_cost_component_name.pb.h"
#include "vocalis/schemas/unit_selection/unit_selection_diagnostics.pb.h"
#include "vocalis/schemas/unit_selection/voice.pb.h"
#include "vocalis/schemas/utterance/audio_buffer.pb.h"
#include "vocalis/schemas/utterance/engine_specific.pb.h"
#include "vocalis/schemas/utterance/playback_data.pb.h"
#include "vocalis/schemas/utterance/streaming_info.pb.h"

namespace speech::tts {
namespace {

using google::protobuf::TextFormat;
using namespace std::string_literals;

const std::string kMinusOne = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01";

// What an unset field reads is part of what stored voices and the application mean by leaving it
// out.
TEST(WireFormsTest, UnsetFieldsReadTheirDefaults) {
  const struct {
    const google::protobuf::Message& message;
    const char* field;
    const char* value;
  } kCases[] = {
      {SessionParams::default_instance(), "audio_buffer_size", "1024"},
      {SessionParams::default_instance(), "buffered_mode", "false"},
      {AudioBuffer::default_instance(), "sample_rate", "16000"},
      {Say::default_instance(), "textnorm_level", "TEXTNORM_ALL"},
      {StreamingInfo::default_instance(), "state", "INVALID_STREAMING_STATE"},
      {PlaybackData::default_instance(), "status", "NO_PLAYBACK"},
      {Syllable::default_instance(), "stress", "UNSPECIFIED_STRESS"},
      {Syllable::default_instance(), "tone", "UNSPECIFIED_TONE"},
      {AdvancedVoiceMod::default_instance(), "word_index", "-1"},
      {NavigationFeature::default_instance(), "float_vector_index", "-1"},
      {AcousticFrameConfig::default_instance(), "frame_shift", "0.005"},
      {AcousticFrameConfig::default_instance(), "sample_rate", "16000"},
      {AcousticFrameConfig::default_instance(), "frequency_warping", "0.42"},
      {WavegenConfig::default_instance(), "global_duration_scaling", "1"},
      {WavegenConfig::default_instance(), "output_gain", "1"},
      {WavegenConfig::default_instance(), "dynamic_range_compression_type",
       "LINEAR_DYNAMIC_RANGE_COMPRESSION"},
      {WavegenConfig::VoicemodConfig::default_instance(), "frequency_warping_factor", "1"},
      {PhonologyDefinitions::default_instance(), "max_onset_order", "3"},
      {PhonologyDefinitions::default_instance(), "max_coda_order", "4"},
      {PhonologyDefinitions::default_instance(), "single_primary_stress_required", "true"},
      {PhonologyDefinitions::default_instance(), "universal_phoneset", "false"},
      {PhonologyDefinitions::default_instance(), "compound_stress_position", "STRESS_FIRST_WORD"},
      {Rhyme::default_instance(), "ignore_syllabification", "true"},
      {speech::fenra::Gaussian::default_instance(), "diagonal", "true"},
      {speech::fenra::FrameStreamSpec::default_instance(), "sample_rate", "16000"},
      {speech::fenra::FrameStreamSpec::default_instance(), "frequency_warping", "0.42"},
      {HomographDefinition::default_instance(), "textnorm_level", "TEXTNORM_ALL"},
      {RomanNumeralContextWord::default_instance(), "semclass", "CARDINAL"},
      {RomanNumeralContextWord::default_instance(), "all_proper", "false"},
      {AbbreviatorDiagnostics::default_instance(), "outcome", "NO_EXPANSION"},
      {TextnormDiagnostics::default_instance(), "append_recursively", "false"},
  };
  for (const auto& [message, field_name, value] : kCases) {
    const google::protobuf::FieldDescriptor* field =
        message.GetDescriptor()->FindFieldByName(field_name);
    ASSERT_NE(field, nullptr) << field_name;
    std::string text;
    TextFormat::PrintFieldValueToString(message, field, -1, &text);
    EXPECT_EQ(text, value) << message.GetTypeName() << "." << field_name;
  }
}

// An enum field whose default is its enum's first value declares none, and only the fields that
// the schemas mark as deprecated are: both show in the descriptors that reflection and the
// generated classes of other languages read.
TEST(WireFormsTest, DescriptorsDeclareOnlyTheirOwnDefaultsAndDeprecations) {
  const struct {
    const google::protobuf::Descriptor* message;
    const char* field;
    bool declares_default;
    bool deprecated;
  } kCases[] = {
      {Say::descriptor(), "textnorm_level", false, false},
      {Sentence::descriptor(), "deprecated_exclude", false, false},
      {Token::descriptor(), "type", false, false},
      {Token::descriptor(), "pause_length", true, false},
      {Token::descriptor(), "voice_mod", false, true},
      {Word::descriptor(), "type", false, false},
      {Word::descriptor(), "variant_forced", true, false},
      {Syllable::descriptor(), "stress", true, false},
  };
  for (const auto& [message, field_name, declares_default, deprecated] : kCases) {
    const google::protobuf::FieldDescriptor* field = message->FindFieldByName(field_name);
    ASSERT_NE(field, nullptr) << field_name;
    EXPECT_EQ(field->has_default_value(), declares_default) << field->full_name();
    EXPECT_EQ(field->options().deprecated(), deprecated) << field->full_name();
  }
}

TEST(WireFormsTest, MessageSetItemsAreGroups) {
  const std::string bytes = "\x0B\x10\x05\x1A\x02hi\x0C";
  MessageSet set;
  ASSERT_TRUE(set.ParseFromString(bytes));
  ASSERT_EQ(set.item_size(), 1);
  EXPECT_EQ(set.item(0).type_id(), 5);
  EXPECT_EQ(set.item(0).message(), "hi");
  EXPECT_EQ(set.SerializeAsString(), bytes);
  EXPECT_FALSE(set.ParseFromString(bytes.substr(0, bytes.size() - 1)));
}

TEST(WireFormsTest, NegativeEnumValuesTakeTenBytes) {
  TtsControllerEvent event;
  event.set_event_type(TTS_EVENT_SIGNAL);
  event.set_read_status(READ_STATUS_ERROR);
  EXPECT_EQ(event.SerializeAsString(), "\x08\x00\x28"s + kMinusOne);

  Syllable syllable;
  ASSERT_TRUE(syllable.ParseFromString("\x18" + kMinusOne));
  EXPECT_TRUE(syllable.has_stress());
  EXPECT_EQ(syllable.stress(), UNSPECIFIED_STRESS);
}

TEST(WireFormsTest, ListsAreReadInBothFormsAndWrittenInTheirOwn) {
  const std::string one = "\x00\x00\x80\x3F"s;
  const std::string minus_two = "\x00\x00\x00\xC0"s;
  lstm::MeanStdDev packed;
  ASSERT_TRUE(packed.ParseFromString("\x0D" + one + "\x0D" + minus_two));
  EXPECT_EQ(packed.mean(1), -2.0f);
  EXPECT_EQ(packed.SerializeAsString(), "\x0A\x08" + one + minus_two);

  PhonologyDefinitions unpacked;
  ASSERT_TRUE(unpacked.ParsePartialFromString("\xFA\x01\x02\x01\x03"));
  EXPECT_EQ(unpacked.primary_stress(1), DA_PRIMARY_STOD);
  EXPECT_EQ(unpacked.SerializePartialAsString(), "\xF8\x01\x01\xF8\x01\x03");

  HomographDefinition cells;
  ASSERT_TRUE(cells.ParsePartialFromString("\xA2\x01\x02\x01\x02"));
  ASSERT_EQ(cells.cell_id_size(), 2);
  EXPECT_EQ(cells.cell_id(1), 2u);
  EXPECT_EQ(cells.SerializePartialAsString(), "\xA0\x01\x01\xA0\x01\x02");
}

// A number that an enum does not declare leaves the field unset, so a required one is missing, and
// is written back as it came.
TEST(WireFormsTest, UndeclaredEnumNumbersAreKeptButNotRead) {
  RomanNumeralContextWord word;
  EXPECT_FALSE(word.ParseFromString("\x10\x07"));
  ASSERT_TRUE(word.ParsePartialFromString("\x10\x07"));
  EXPECT_FALSE(word.has_semclass());
  EXPECT_EQ(word.SerializePartialAsString(), "\x10\x07");

  AbbreviatorDiagnostics abbreviation;
  ASSERT_TRUE(abbreviation.ParseFromString("\x10\x03"));
  EXPECT_FALSE(abbreviation.has_outcome());
  EXPECT_EQ(abbreviation.outcome(), AbbreviatorDiagnostics::NO_EXPANSION);
  EXPECT_EQ(abbreviation.SerializeAsString(), "\x10\x03");
}

// The frames' distributions and vocoder parameters, and the alignment statistics.
TEST(WireFormsTest, FramesAndStatisticsWriteTheirFieldsInNumberOrder) {
  const std::string one = "\x00\x00\x80\x3F"s;
  const std::string two = "\x00\x00\x00\x40"s;
  speech::fenra::Gaussian gaussian;
  EXPECT_EQ(gaussian.SerializeAsString(), "");
  gaussian.set_diagonal(false);
  EXPECT_EQ(gaussian.SerializeAsString(), "\x18\x00"s);
  gaussian.Clear();
  EXPECT_TRUE(gaussian.diagonal());
  gaussian.add_means(1.0f);
  gaussian.add_means(2.0f);
  EXPECT_EQ(gaussian.SerializeAsString(), "\x22\x08" + one + two);

  speech::fenra::VocoderInput unpacked;
  ASSERT_TRUE(unpacked.ParseFromString("\x35" + one + "\x35" + two + "\x35" + one));
  EXPECT_EQ(unpacked.amplitudes_size(), 3);
  EXPECT_EQ(unpacked.amplitudes(1), 2.0f);
  EXPECT_FALSE(unpacked.ParseFromString("\x32\x03\x00\x00\x80"s));

  speech::fenra::FrameStreamSpec spec;
  EXPECT_TRUE(spec.IsInitialized());
  spec.mutable_log_f0_spec();
  EXPECT_FALSE(spec.IsInitialized());
  spec.mutable_log_f0_spec()->set_dimensionality(0);
  EXPECT_TRUE(spec.IsInitialized());
  EXPECT_EQ(spec.log_f0_spec().SerializeAsString(), "\x08\x00"s);

  speech::fenra::PhoneStats stats;
  stats.set_score(1);
  stats.set_abszdur(1);
  stats.set_zscore(1);
  stats.set_cut(1);
  stats.set_phon_score(1);
  EXPECT_EQ(stats.SerializeAsString(),
            "\x0D" + one + "\x15" + one + "\x1D" + one + "\x25" + one + "\x2D" + one);
}

TEST(WireFormsTest, ParamsRecogniseTheirExtensions) {
  // Field 49934584, length-delimited, holding path "v" and type MEMORY.
  sarno::Params params;
  ASSERT_TRUE(params.ParseFromString("\xC2\x8F\xBE\xBE\x01\x05\x0A\x01v\x10\x01"));
  EXPECT_EQ(params.GetExtension(DataSourceParams::id).path(), "v");
  EXPECT_EQ(params.GetExtension(DataSourceParams::id).type(), DataSourceParams::MEMORY);
  EXPECT_EQ(params.GetExtension(ResourceReferenceParams::id).lexicon_ref(), "combined_lexicon");
}

TEST(WireFormsTest, PipelineDefinitionParsesFromText) {
  sarno::PipelineDef def;
  ASSERT_TRUE(TextFormat::ParseFromString(R"(
      resource {
        name: "words" classname: "Lexicon"
        params {
          [speech.tts.LexiconResourceParams.id] { data_source { path: "a.lex" type: MEMORY } }
          [sarno.PrefetchParams.id] { prefetch: true }
        }
      }
      stream {
        name: "events" classname: "UtteranceToEventStream" params_ref: "common"
        params {
          [speech.tts.UtteranceToEventParams.id] { event_type: TTS_EVENT_AUDIO_FINISHED }
          [speech_decoder.FstSearchParams.id] {
            [speech_decoder.ExpandedFstSearchParams.id] { implicit_loop_model: 2 }
          }
        }
      }
      connect { from: "input" to: "events" })",
                                          &def));
  const sarno::Params& lexicon = def.resource(0).params();
  EXPECT_EQ(lexicon.GetExtension(LexiconResourceParams::id).data_source().path(), "a.lex");
  EXPECT_TRUE(lexicon.GetExtension(sarno::PrefetchParams::id).prefetch());
  EXPECT_EQ(def.stream(0).params().GetExtension(UtteranceToEventParams::id).event_type(), 3);
}

TEST(WireFormsTest, SentenceParsesFromText) {
  Sentence sentence;
  ASSERT_TRUE(TextFormat::ParseFromString(R"(
      say { text: "Pay" voicemod { advanced { factor: DURATION } } }
      say {
        money { amount { integer_part: "3" } currency: "usd" }
        structured_features { case_marker: PREPOSITIONAL }
      })",
                                          &sentence));
  EXPECT_EQ(sentence.say(0).textnorm_level(), TEXTNORM_ALL);
  EXPECT_EQ(sentence.say(0).voicemod().advanced(0).word_index(), -1);
  EXPECT_EQ(sentence.say(1).structured_features().ShortDebugString(), "case_marker: LOCATIVE");
  EXPECT_FALSE(TextFormat::ParseFromString("say { cardinal { } }", &sentence));
}

TEST(WireFormsTest, TheUtteranceSchemasImportInTheirRegistrationOrder) {
  const auto imports = [](const google::protobuf::FileDescriptor* file) {
    std::vector<std::string> names;
    for (int i = 0; i < file->dependency_count(); ++i) names.push_back(file->dependency(i)->name());
    return names;
  };
  EXPECT_EQ(
      imports(speech::fenra::UtteranceP::descriptor()->file()),
      (std::vector<std::string>{
          "vocalis/schemas/fenra2/frame.proto", "vocalis/schemas/fenra2/stats.proto",
          "vocalis/schemas/fenra2/token.proto",
          "vocalis/schemas/features/external_utterance_vectors.proto",
          "vocalis/schemas/features/features.proto", "vocalis/schemas/markup/tts_markup.proto"}));
  EXPECT_EQ(
      imports(speech::fenra::Token::descriptor()->file()),
      (std::vector<std::string>{
          "vocalis/schemas/markup/address.proto", "vocalis/schemas/phonology/lexicon.proto",
          "vocalis/schemas/markup/prosody.proto", "vocalis/schemas/markup/semiotic_classes.proto",
          "vocalis/schemas/markup/voice_mod.proto"}));
  EXPECT_EQ(
      imports(Sentence::descriptor()->file()),
      (std::vector<std::string>{
          "vocalis/schemas/markup/location_descriptor.proto",
          "vocalis/schemas/markup/address.proto", "vocalis/schemas/phonology/lexicon.proto",
          "vocalis/schemas/markup/morphosyntactic_feature_vector.proto",
          "vocalis/schemas/markup/prosody.proto", "vocalis/schemas/markup/semiotic_classes.proto",
          "vocalis/schemas/markup/voice_mod.proto",
          "vocalis/schemas/markup/speech_morphing_target.proto",
          "vocalis/schemas/markup/textnorm_level_enum.proto"}));
}

// The parametric engine's request and response ride on the engine-neutral messages, whose parsing
// fills them as extensions.
TEST(WireFormsTest, EngineSpecificMessagesCarryTheFenraExtensions) {
  for (const auto* descriptor : {SynthesisEngineSpecificRequest::descriptor(),
                                 SynthesisEngineSpecificResponse::descriptor()}) {
    ASSERT_EQ(descriptor->extension_range_count(), 1);
    EXPECT_EQ(descriptor->extension_range(0)->start, 1000);
    EXPECT_EQ(descriptor->extension_range(0)->end, 536870912);  // One past the last.
  }
  // Field 26855169 with a request of one field 3: {buffered_mode: false}.
  SynthesisEngineSpecificRequest request;
  ASSERT_TRUE(request.ParseFromString("\x8a\xf0\xb8\x66\x04\x1a\x02\x08\x00"s));
  ASSERT_TRUE(request.HasExtension(speech::fenra::fenra_request));
  EXPECT_FALSE(request.GetExtension(speech::fenra::fenra_request).request_params().buffered_mode());
  // Field 77762092 with a response of two empty utterances.
  SynthesisEngineSpecificResponse response;
  ASSERT_TRUE(response.ParseFromString("\xe2\xe2\xd1\xa8\x02\x04\x0a\x00\x0a\x00"s));
  EXPECT_EQ(response.GetExtension(speech::fenra::fenra_response).utterance_size(), 2);
}

// The unit-selection voice and diagnostics messages, against bytes written by hand: which lists
// are packed, which numbers are unsigned, and where values that no field takes are kept.
TEST(WireFormsTest, UnitSelectionMessagesKeepTheirWireForms) {
  const std::string one = "\x00\x00\x80\x3F"s;
  const std::string two = "\x00\x00\x00\x40"s;
  const std::string three = "\x00\x00\x40\x40"s;
  const std::string unpacked_scores = "\x15" + one + "\x15" + two + "\x15" + three;
  const std::string packed_scores = "\x12\x0C" + one + two + three;
  using Components = UnitSelectionDiagnostics::TargetData::CandidateModel::TargetCostComponents;
  for (const std::string& bytes : {unpacked_scores, packed_scores}) {
    Components components;
    ASSERT_TRUE(components.ParseFromString(bytes));
    ASSERT_EQ(components.score_size(), 3);
    EXPECT_EQ(components.score(2), 3.0f);
    EXPECT_EQ(components.SerializeAsString(), packed_scores);
  }
  // An unknown preselection method (5) stays among the unknown fields and is written back.
  UnitSelectionDiagnostics::TargetData::CandidateModel model;
  ASSERT_TRUE(model.ParseFromString("\x18\x01\x18\x05"s));
  ASSERT_EQ(model.preselected_by_size(), 1);
  EXPECT_EQ(model.preselected_by(0), UnitSelectionDiagnostics::TargetData::CandidateModel::DUNMORR);
  EXPECT_EQ(model.SerializeAsString(), "\x18\x01\x18\x05"s);
  // Field 900, in both encodings.
  UnitSelectionDiagnostics::TargetData target;
  target.set_fenra1_diagnostics("ab");
  EXPECT_EQ(target.SerializeAsString(),
            "\xA2\x38\x02"
            "ab"s);
  UnitSelectionDiagnostics::TargetData parsed;
  ASSERT_TRUE(TextFormat::ParseFromString("fenra1_diagnostics: \"ab\"", &parsed));
  EXPECT_EQ(parsed.fenra1_diagnostics(), "ab");

  // The frame lists are unpacked, and read in both forms.
  Unit::Acoustics acoustics;
  ASSERT_TRUE(acoustics.ParseFromString("\x6A\x0C" + one + two + three));
  ASSERT_EQ(acoustics.frame_mfc_first_size(), 3);
  EXPECT_EQ(acoustics.SerializeAsString(), "\x6D" + one + "\x6D" + two + "\x6D" + three);
  // model_id is unsigned; properties outside the enumeration go to the unknown fields.
  Unit unit;
  ASSERT_TRUE(unit.ParseFromString("\x20\xFF\xFF\xFF\xFF\x0F\x30\x01\x30\x03"s));
  EXPECT_EQ(unit.model_id(), 4294967295u);
  ASSERT_EQ(unit.properties_size(), 1);
  EXPECT_EQ(unit.properties(0), Unit::PLAYBACK_ONLY);
  EXPECT_EQ(unit.SerializeAsString(), "\x20\xFF\xFF\xFF\xFF\x0F\x30\x01\x30\x03"s);
  // A voice keeps a field from its extension range that no extension claims.
  Voice voice;
  ASSERT_TRUE(voice.ParseFromString("\xC0\x3E\x07"s));
  EXPECT_EQ(voice.SerializeAsString(), "\xC0\x3E\x07"s);

  EXPECT_EQ(JOIN_CONTEXT_F0, 12);
  EXPECT_TRUE(UnitSelectionCostComponentName_IsValid(12));
  EXPECT_FALSE(UnitSelectionCostComponentName_IsValid(13));
}

// The search parameters state their own condition when they are merged into themselves.
TEST(WireFormsTest, MergingSearchParametersIntoThemselvesEndsTheProcess) {
  speech_decoder::FstSearchParams params;
  params.set_max_arcs(5);
  EXPECT_DEATH(params.MergeFrom(params), "CHECK failed: \\(&other\\) != \\(this\\): ");
}

// A length-delimited field whose body is shorter than 128 bytes.
std::string Delimited(char tag, const std::string& body) {
  return std::string(1, tag) + static_cast<char>(body.size()) + body;
}

// Every field of the utterance form once, with its number and type on the wire; the lists of
// numbers are written one tagged element at a time.
TEST(WireFormsTest, LinguisticUtteranceWritesEveryFieldUnderItsNumber) {
  namespace lu = speech::fenra::ling_utt;
  lu::Utterance utterance;
  utterance.set_name("u");
  utterance.set_runtime_id(-2);
  lu::Stream& stream = *utterance.add_streams();
  stream.set_name("w");
  lu::Item& item = *stream.add_items();
  item.set_first_daughter(1);
  item.set_last_daughter(2);
  item.set_parent(4);
  item.set_stream_name("x");
  lu::Val& val = *item.add_val();
  val.set_name("n");
  val.set_sval("s");
  val.add_svval("a");
  val.add_fvval(1.0f);
  val.add_fvval(-2.0f);
  val.add_ivval(7);
  val.add_ivval(8);
  val.add_vvval()->set_name("v");
  val.set_ival(3);
  val.set_bval(true);
  val.set_fval(1.0f);
  val.add_tmval()->set_name("t");

  const std::string one = "\x00\x00\x80\x3F"s;
  const std::string minus_two = "\x00\x00\x00\xC0"s;
  const std::string val_bytes = "\x0A\x01n\x12\x01s\x1A\x01\x61\x25"s + one + "\x25" + minus_two +
                                "\x28\x07\x28\x08" + Delimited('\x32', "\x0A\x01v") + "\x38\x03" +
                                "\x40\x01\x4D" + one + Delimited('\x52', "\x0A\x01t");
  const std::string item_bytes = Delimited('\x0A', val_bytes) + "\x10\x01\x18\x02\x20\x04\x2A\x01x";
  const std::string stream_bytes = Delimited('\x0A', item_bytes) + "\x12\x01w";
  const std::string bytes =
      "\x0A\x01u" + Delimited('\x12', stream_bytes) + "\x18\xFE" + kMinusOne.substr(1);
  EXPECT_EQ(utterance.SerializeAsString(), bytes);

  lu::Utterance parsed;
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  EXPECT_EQ(parsed.SerializeAsString(), bytes);
  EXPECT_EQ(parsed.runtime_id(), -2);

  // The packed form of the same floats reads as the same value.
  lu::Val packed;
  ASSERT_TRUE(packed.ParseFromString("\x0A\x01n" + Delimited('\x22', one + minus_two)));
  EXPECT_EQ(packed.SerializeAsString(), "\x0A\x01n\x25"s + one + "\x25" + minus_two);

  lu::TreeMap map;
  map.add_val()->set_name("m");
  EXPECT_EQ(map.SerializeAsString(), "\x0A\x03\x0A\x01m");
}

// Every name is required, at whatever depth it stands; a partial parse still takes the bytes.
TEST(WireFormsTest, LinguisticUtteranceRefusesAMissingNameAtAnyDepth) {
  namespace lu = speech::fenra::ling_utt;
  const struct {
    const google::protobuf::Message& prototype;
    std::string bytes;
    bool complete;
  } kCases[] = {
      {lu::Utterance::default_instance(), "", false},
      {lu::Utterance::default_instance(), "\x0A\x01u", true},
      {lu::Utterance::default_instance(), "\x0A\x01u\x12\x00"s, false},
      {lu::Utterance::default_instance(), "\x0A\x01u\x12\x03\x12\x01w", true},
      {lu::Utterance::default_instance(), "\x0A\x01u\x12\x07\x0A\x02\x0A\x00\x12\x01w"s, false},
      {lu::Stream::default_instance(), "\x0A\x00"s, false},
      {lu::Item::default_instance(), "", true},
      {lu::Item::default_instance(), "\x0A\x00"s, false},
      {lu::Val::default_instance(), "\x0A\x01n", true},
      {lu::Val::default_instance(), "\x38\x03", false},
      {lu::Val::default_instance(), "\x0A\x01n\x32\x00"s, false},
      {lu::Val::default_instance(), "\x0A\x01n\x52\x00"s, false},
      {lu::TreeMap::default_instance(), "", true},
      {lu::TreeMap::default_instance(), "\x0A\x05\x0A\x01n\x52\x00"s, false},
  };
  for (const auto& [prototype, bytes, complete] : kCases) {
    const std::unique_ptr<google::protobuf::Message> message(prototype.New());
    EXPECT_EQ(message->ParseFromString(bytes), complete)
        << prototype.GetTypeName() << " " << testing::PrintToString(bytes);
    EXPECT_TRUE(message->ParsePartialFromString(bytes)) << prototype.GetTypeName();
    EXPECT_EQ(message->IsInitialized(), complete) << prototype.GetTypeName();
  }
}

}  // namespace
}  // namespace speech::tts
