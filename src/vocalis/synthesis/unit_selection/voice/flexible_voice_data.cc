#include "vocalis/synthesis/unit_selection/voice/flexible_voice_data.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "base/logging.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/file_utils.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra {
namespace {

// No element of a section takes fewer bytes than this, so a count that would need more than the
// rest of the file is refused before anything is allocated.
constexpr int64_t kLeastBytesPerElement = 8;
constexpr int64_t kLeastBytesPerValue = 2;  // A digit and a separator.

bool AtEnd(const tts::FileResource& file) { return file.eof() || file.remaining() == 0; }

// The next line with its line end removed, and nothing else: blanks are part of the line.
std::string RawLine(tts::FileResource& file) {
  std::string line;
  for (int c = file.getc(); c != EOF && c != '\n'; c = file.getc()) line += static_cast<char>(c);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A token that must be an integer in [lo, hi]. Narrowed into its field, a larger value would name
// another pitchmark, model or base type, and a word read as a number would be 0, so both fail the
// section instead.
bool ReadInteger(tts::FileResource& file, int64_t lo, int64_t hi, const char* what,
                 int64_t* value) {
  const std::string token = ReadToken(file);
  if (!IsIntString(token) || (*value = StringToInt64(token)) < lo || *value > hi) {
    FENRA_LOG_ERROR("Error in reading voice file. Bad %s: '%s'", what, token.c_str());
    return false;
  }
  return true;
}

// A count of elements, each at least `least_bytes` long, that the rest of the file can hold.
bool ReadCount(tts::FileResource& file, int64_t least_bytes, const char* what, int* count) {
  int64_t value = 0;
  if (!ReadInteger(file, 0, std::numeric_limits<int>::max(), what, &value)) return false;
  if (value > file.remaining() / least_bytes) {
    FENRA_LOG_ERROR("Error in reading voice file. %lld %s do not fit in the file",
                    static_cast<long long>(value), what);
    return false;
  }
  *count = static_cast<int>(value);
  return true;
}

// Integer tokens up to `end`; false when the file ends first or a token is not an id, such as the
// next tag when `end` is missing.
bool ReadIdList(tts::FileResource& file, const char* end, const char* what,
                std::vector<int32_t>* ids) {
  for (std::string token = ReadToken(file); token != end; token = ReadToken(file)) {
    if (token.empty()) {
      FENRA_LOG_ERROR("Error in reading voice file. Expected '%s', got the end of the file", end);
      return false;
    }
    const int64_t id = IsIntString(token) ? StringToInt64(token) : -1;
    if (id < 0 || id > std::numeric_limits<int32_t>::max()) {
      FENRA_LOG_ERROR("Error in reading voice file. Bad %s: '%s'", what, token.c_str());
      return false;
    }
    ids->push_back(static_cast<int32_t>(id));
  }
  return true;
}

bool UnexpectedEnd(const char* section) {
  FENRA_LOG_ERROR("Error in reading voice file. The file ends inside the %s", section);
  return false;
}

// One characterisation: its name, which gives its type, and its value.
bool ReadCharacterisation(tts::FileResource& file, std::string* name,
                          std::unique_ptr<AcousticCharacterisation>* out) {
  *name = ReadToken(file);
  AcousticCharacterisation::Type type;
  if (!AcousticCharacterisation::TypeOfName(*name, &type)) {
    FENRA_LOG_ERROR("Unknown type of characterisation in voice file: %s",
                    name->substr(0, name->find('_')).c_str());
    return false;
  }
  auto value = std::make_unique<AcousticCharacterisation>();
  switch (type) {
    case AcousticCharacterisation::kTrack: {
      // The stored track begins with its own header, which its reader checks.
      Track track;
      if (!ReadTrack(file, &track)) return false;
      value->SetTrack(std::move(track));
      break;
    }
    case AcousticCharacterisation::kVal:
      value->SetVal(static_cast<float>(StringToDouble(ReadToken(file))));
      break;
    case AcousticCharacterisation::kIndex: {
      // Units store an index signed and base types unsigned, so both spellings of one 32-bit
      // word read back as that word.
      const std::string token = ReadToken(file);
      char* end = nullptr;
      const long long index = std::strtoll(token.c_str(), &end, 10);
      if (token.empty() || end != token.c_str() + token.size() ||
          index < std::numeric_limits<int32_t>::min() ||
          index > std::numeric_limits<uint32_t>::max()) {
        FENRA_LOG_ERROR("Error in reading voice file. Bad index: '%s'", token.c_str());
        return false;
      }
      value->SetIndex(static_cast<int32_t>(static_cast<uint32_t>(index)));
      break;
    }
    case AcousticCharacterisation::kFrame: {
      int count = 0;
      if (!ReadCount(file, kLeastBytesPerValue, "frame values", &count)) return false;
      std::vector<float> frame(count);
      for (float& v : frame) v = static_cast<float>(StringToDouble(ReadToken(file)));
      value->SetFrame(std::move(frame));
      break;
    }
    case AcousticCharacterisation::kProto: {
      // The bytes start right after the character that ended the size.
      int64_t size = 0;
      if (!ReadInteger(file, 0, std::numeric_limits<int32_t>::max(), "proto size", &size)) {
        return false;
      }
      std::string bytes(size > file.remaining() ? 0 : size, '\0');
      if (size > file.remaining() || file.read(bytes.data(), 1, size) != size) {
        FENRA_LOG_ERROR("Failed to read proto. Invalid size read");
        return false;
      }
      value->SetProto(std::move(bytes));
      break;
    }
    default:
      return false;
  }
  *out = std::move(value);
  return true;
}

// Tracks and messages are written as they are stored; the other kinds as text, after a blank in
// the base-type section.
void WriteCharacterisation(const std::string& name, const AcousticCharacterisation& value,
                           bool blank_before_text, tts::FileResource& file) {
  file.Printf("      <CHARACTERISATION>");
  file.Printf(" %s\n", value.NameText(name).c_str());
  const char* blank = blank_before_text ? " " : "";
  switch (value.type()) {
    case AcousticCharacterisation::kTrack:
      WriteTrack(*value.track(), file);
      break;
    case AcousticCharacterisation::kProto:
      file.write(value.proto()->data(), 1, static_cast<int64_t>(value.proto()->size()));
      break;
    case AcousticCharacterisation::kIndex:
      // The unit section writes an index signed; the base-type section writes its value text,
      // which is unsigned.
      if (blank_before_text) {
        file.Printf(" %s", value.ToString().c_str());
      } else {
        file.Printf("%d", static_cast<int>(*value.index()));
      }
      break;
    case AcousticCharacterisation::kWave:
    case AcousticCharacterisation::kFrame:
    case AcousticCharacterisation::kVal:
      file.Printf("%s%s", blank, value.ToString().c_str());
      break;
    default:
      // The base-type section writes the value text, the unit section its own word.
      file.Printf("%s", blank_before_text ? " Unsupported Type" : "Unsupported type");
      break;
  }
  file.Printf("\n");
}

bool IsUnitTag(const std::string& tag) {
  static constexpr std::string_view kTags[] = {
      "<ID>",      "<MODEL_ID>",   "<FILENAME>",   "<START>",  "<MID>",      "<END>",
      "<STARTPM>", "<NUMPMTOMID>", "<NUMPMTOEND>", "<PREVID>", "<END_UNIT>", "<CHARACTERISATION>"};
  for (std::string_view known : kTags) {
    if (tag == known) return true;
  }
  return false;
}

// Whether the composite audio, when there is one, holds recording `id`. The writer asks before it
// names the recording: an unknown id would write a file-name line without a name, and the reader
// would then take the next tag for the name and misread the rest of the unit.
bool RecordingExists(const BuildTimeVoiceData& data, int id, int unit) {
  const CompositeAudio* audio = data.composite_audio();
  if (audio == nullptr || id < audio->NumWaveforms()) return true;
  FENRA_LOG_ERROR("Voice file: unit %d names a recording that the audio does not hold", unit);
  return false;
}

bool ReadUnitField(const std::string& tag, tts::FileResource& file, const BuildTimeVoiceData& data,
                   FlexibleUnit* unit) {
  int64_t value = 0;
  UnitIds& ids = unit->ids;
  if (tag == "<ID>") {
    if (!ReadInteger(file, 0, std::numeric_limits<int32_t>::max(), "unit id", &value)) {
      return false;
    }
    if (value != ids.unit_id) {
      FENRA_LOG_ERROR("Error in reading voice file. Expected unit %d , got unit %d", ids.unit_id,
                      static_cast<int>(value));
      return false;
    }
  } else if (tag == "<MODEL_ID>") {
    if (!ReadInteger(file, 0, std::numeric_limits<int32_t>::max(), "model id", &value)) {
      return false;
    }
    ids.model_id = static_cast<uint32_t>(value);
  } else if (tag == "<FILENAME>") {
    const std::string name = ReadToken(file);
    // A name the composite audio does not hold keeps the id 65535: the voice loads, and only a
    // read of this unit's samples fails.
    ids.filename_id = data.FilenameToId(name);
  } else if (tag == "<START>" || tag == "<MID>" || tag == "<END>") {
    const float seconds = static_cast<float>(StringToDouble(ReadToken(file)));
    (tag == "<START>" ? unit->start : tag == "<MID>" ? unit->mid : unit->end) = seconds;
  } else if (tag == "<STARTPM>") {
    if (!ReadInteger(file, 0, UINT16_MAX, "first pitchmark", &value)) return false;
    ids.start_pm = static_cast<uint16_t>(value);
  } else if (tag == "<NUMPMTOMID>" || tag == "<NUMPMTOEND>") {
    if (!ReadInteger(file, 0, UINT8_MAX, "pitchmark count", &value)) return false;
    (tag == "<NUMPMTOMID>" ? ids.num_pm_to_mid : ids.num_pm_to_end) = static_cast<uint8_t>(value);
  } else if (tag == "<PREVID>") {
    // Written signed, so that "no previous unit" reads back as all ones.
    if (!ReadInteger(file, std::numeric_limits<int32_t>::min(), UINT32_MAX, "previous unit",
                     &value)) {
      return false;
    }
    ids.prev_unit_id = static_cast<uint32_t>(value);
  } else {
    ReadToken(file);  // "<NAME>", or a tag this reader does not know, with its value.
  }
  return true;
}

// Whether an element names one that exists. Base types, models and units name each other by
// index, and every later look-up (the unit writer's, and the search's at synthesis) reads the
// named element straight from its container: an index past its end would read beyond it.
bool LinkExists(int64_t id, int64_t count, const char* from, int from_index, const char* to) {
  if (id >= 0 && id < count) return true;
  FENRA_LOG_ERROR("Voice file: %s %d refers to %s %lld, which does not exist", from, from_index, to,
                  static_cast<long long>(id));
  return false;
}

// The links between the base types, models and units of a loaded voice, checked once so that a
// damaged file fails its load rather than a later synthesis. A unit's previous unit is not among
// them: the search only compares it with unit ids, and the walk back through a recording, the one
// place that indexes with it, checks each step itself.
bool LinksExist(const FlexibleInventory& inventory) {
  const int num_basetypes = static_cast<int>(inventory.basetypes.size());
  const int num_models = inventory.models.size();
  const int num_units = inventory.units.size();
  for (int i = 0; i < num_basetypes; ++i) {
    for (int32_t model : inventory.basetypes[i]->models) {
      if (!LinkExists(model, num_models, "basetype", i, "model")) return false;
    }
  }
  for (int i = 0; i < num_models; ++i) {
    const FlexibleModel& model = inventory.models.at(i);
    if (!LinkExists(model.base_type_id(), num_basetypes, "model", i, "basetype")) return false;
    for (int32_t unit : model.units()) {
      if (!LinkExists(unit, num_units, "model", i, "unit")) return false;
    }
  }
  for (int i = 0; i < num_units; ++i) {
    if (!LinkExists(inventory.units.at(i).ids.model_id, num_models, "unit", i, "model")) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool BuildTimeVoiceData::Initialize(const TreeMap& params, const void* context) {
  context_ = context;
  return true;
}

bool BuildTimeVoiceData::Save(tts::FileResource& file) {
  file.Printf("X_File DataSet\n");
  file.Printf("<VOICE_DATA>\n");
  file.Printf("<FILENAMES>\n");
  file.Printf("  <NUM_FILENAMES> %lu\n", static_cast<unsigned long>(filenames_.size()));
  for (const std::string& name : filenames_) file.Printf("%s ", name.c_str());
  file.Printf("\n");
  file.Printf("<END_FILENAMES>\n");
  if (distance_tables_ != nullptr) WriteDistanceTables(*distance_tables_, file);
  file.Printf("<END_VOICE_DATA>\n");
  return true;
}

bool BuildTimeVoiceData::Load(tts::FileResource& file) {
  if (RawLine(file) != "X_File DataSet") {
    LOG(ERROR) << "Voice doesn't contain X_File DataSet in the header";
    return false;
  }
  if (RawLine(file) != "<VOICE_DATA>") {
    LOG(ERROR) << "Voice doesn't contain a <VOICE_DATA> section";
    return false;
  }
  ExpectToken("<FILENAMES>", file);
  ExpectToken("<NUM_FILENAMES>", file);
  int count = 0;
  if (!ReadCount(file, kLeastBytesPerValue, "file names", &count)) return false;
  filenames_.resize(count);
  for (std::string& name : filenames_) {
    name = ReadToken(file);
    if (name.empty()) return UnexpectedEnd("file names");
  }
  ExpectToken("<END_FILENAMES>", file);

  for (std::string token;;) {
    if (token == "<END_VOICE_DATA>") return true;
    if (AtEnd(file)) return UnexpectedEnd("voice data");
    token = ReadToken(file);
    if (token != "<DISTANCE_TABLES>") continue;
    FENRA_LOG_DEBUG("Loading MFCC distance tables...");
    const std::string tables = ReadToken(file);
    distance_tables_ = ReadDistanceTables(file, IsIntString(tables) ? StringToInt64(tables) : 0);
    token = ReadToken(file);
    if (token != "<END_DISTANCE_TABLES>") {
      LOG(ERROR) << "Reading voice file. Expected '<END_DISTANCE_TABLES>',got \"" << token << "\"";
      return false;
    }
    if (!AtEnd(file)) token = ReadToken(file);
  }
}

bool BuildTimeVoiceData::LoadMapped(tts::FileResource& file) {
  FENRA_LOG_ERROR("No memory-mapped operations on flexible data");
  return false;
}

bool BuildTimeVoiceData::SaveMapped(tts::FileResource& file) {
  FENRA_LOG_ERROR("No memory-mapped operations on flexible data");
  return false;
}

uint16_t BuildTimeVoiceData::FilenameToId(const std::string& name) const {
  if (composite_audio_ == nullptr) {
    FENRA_LOG_WARNING("Composite audio not initialized");
    return 0;
  }
  return static_cast<uint16_t>(composite_audio_->FilenameToId(name));
}

std::string BuildTimeVoiceData::IdToFilename(int id) const {
  if (composite_audio_ == nullptr) FENRA_LOG_FATAL("Composite audio not initialized");
  return composite_audio_->Filename(id);
}

bool LoadBasetypes(tts::FileResource& file, FlexibleBasetypeContainer* basetypes) {
  if (!ExpectToken("<BASE_TYPE_DEFINITIONS>", file)) {
    FENRA_LOG_ERROR("Missing BASE_TYPE_DEFINITIONS");
    return false;
  }
  if (!ExpectToken("<NUM_BASETYPES>", file)) {
    FENRA_LOG_ERROR("Missing NUM_BASETYPES");
    return false;
  }
  int n = 0;
  if (!ReadCount(file, kLeastBytesPerElement, "basetypes", &n)) return false;
  basetypes->clear();
  basetypes->resize(n);
  FENRA_LOG_INFO("%d basetypes", n);
  for (int i = 0; i < n; ++i) {
    (*basetypes)[i] = std::make_unique<FlexibleBaseType>();
    FlexibleBaseType& basetype = *(*basetypes)[i];
    ExpectToken("<BASETYPE>", file);
    ExpectToken("<ID>", file);
    const std::string id = ReadToken(file);
    if (!IsIntString(id) || StringToInt64(id) != i) {
      FENRA_LOG_ERROR("Error in reading voice file. Expected basetype %d, got basetype %d", i,
                      StringToInt(id));
      return false;
    }
    ExpectToken("<NAME>", file);
    basetype.set_name(ReadToken(file));
    ExpectToken("<METAMODEL>", file);
    basetype.set_id(i);
    basetype.set_meta_model_id(StringToInt(ReadToken(file)));
    ExpectToken("<MODELS>", file);
    if (!ReadIdList(file, "<END_MODELS>", "model id", &basetype.models)) return false;
    for (std::string token = ReadToken(file); token != "<END_BASETYPE>"; token = ReadToken(file)) {
      if (token.empty()) return UnexpectedEnd("base types");
      if (token == "<CHARACTERISATION>") {
        std::string name;
        std::unique_ptr<AcousticCharacterisation> value;
        if (!ReadCharacterisation(file, &name, &value)) return false;
        basetype.SetAcousticCharacterisation(name, std::move(value));
      } else {
        ReadToken(file);
      }
    }
  }
  ExpectToken("<END_BASE_TYPE_DEFINITIONS>", file);
  return true;
}

bool SaveBasetypes(const FlexibleBasetypeContainer& basetypes, tts::FileResource& file) {
  file.Printf("<BASE_TYPE_DEFINITIONS>\n");
  file.Printf("<NUM_BASETYPES> %d\n", static_cast<int>(basetypes.size()));
  for (const std::unique_ptr<FlexibleBaseType>& basetype : basetypes) {
    file.Printf("<BASETYPE>\n");
    file.Printf("  <ID> %d\n", basetype->id());
    file.Printf("  <NAME> %s\n", basetype->name().c_str());
    file.Printf("  <METAMODEL> %d\n", basetype->meta_model_id());
    file.Printf("  <MODELS>\n    ");
    for (int32_t model : basetype->models) file.Printf(" %d", model);
    file.Printf("\n  <END_MODELS>\n");
    for (const auto& [name, value] : basetype->characterisations()) {
      WriteCharacterisation(name, *value, /*blank_before_text=*/true, file);
    }
    file.Printf("<END_BASETYPE>\n");
  }
  file.Printf("<END_BASE_TYPE_DEFINITIONS>\n");
  return true;
}

bool LoadModels(tts::FileResource& file, FlexibleModelContainer* models) {
  ExpectToken("<MODEL_DEFINITIONS>", file);
  ExpectToken("<NUM_MODELS>", file);
  int n = 0;
  if (!ReadCount(file, kLeastBytesPerElement, "models", &n) || !models->SetSize(n)) return false;
  for (int i = 0; i < n; ++i) {
    FlexibleModel& model = models->at(i);
    ExpectToken("<MODEL>", file);
    ExpectToken("<ID>", file);
    const std::string id = ReadToken(file);
    if (!IsIntString(id) || StringToInt64(id) != i) {
      FENRA_LOG_ERROR("Error in reading voice file. Expected model %d , got model %d", i,
                      StringToInt(id));
      return false;
    }
    ExpectToken("<BASETYPE_ID>", file);
    int64_t basetype = 0;
    if (!ReadInteger(file, 0, UINT16_MAX, "basetype id", &basetype)) return false;
    model.set_id(i);
    model.set_base_type_id(static_cast<uint16_t>(basetype));
    ExpectToken("<NAME>", file);
    model.set_name(ReadToken(file));
    TreeMap& features = models->features(i);
    for (const std::string& piece : SplitString(model.name(), ';')) {
      if (piece.empty()) continue;
      const size_t equals = piece.find('=');
      features.SetString(piece.substr(0, equals),
                         equals == std::string::npos ? "" : piece.substr(equals + 1));
    }
    model.set_features(&features);
    ExpectToken("<UNITS>", file);
    std::vector<int32_t> units;
    if (!ReadIdList(file, "<END_UNITS>", "unit id", &units)) return false;
    model.set_units(std::move(units));
    ExpectToken("<END_MODEL>", file);
  }
  ExpectToken("<END_MODEL_DEFINITIONS>", file);
  return true;
}

bool SaveModels(const FlexibleModelContainer& models, tts::FileResource& file) {
  file.Printf("<MODEL_DEFINITIONS>\n");
  file.Printf("  <NUM_MODELS> %d\n", models.size());
  for (int i = 0; i < models.size(); ++i) {
    const FlexibleModel& model = models.at(i);
    file.Printf("  <MODEL>\n");
    file.Printf("    <ID> %d\n", model.id());
    file.Printf("    <BASETYPE_ID> %d\n", model.base_type_id());
    file.Printf("    <NAME> %s\n", model.name().c_str());
    file.Printf("    <UNITS>\n    ");
    for (int32_t unit : model.units()) file.Printf(" %d", unit);
    file.Printf("\n    <END_UNITS>\n");
    file.Printf("  <END_MODEL>\n");
  }
  file.Printf("<END_MODEL_DEFINITIONS>\n");
  return true;
}

bool LoadUnits(tts::FileResource& file, BuildTimeVoiceData* data, FlexibleUnitContainer* units) {
  ExpectToken("<UNIT_DEFINITIONS>", file);
  ExpectToken("<NUM_UNITS>", file);
  int n = 0;
  if (!ReadCount(file, kLeastBytesPerElement, "units", &n) || !units->SetSize(n)) return false;
  FlexibleUnit* open = nullptr;
  for (int i = 0; i < n;) {
    const std::string token = ReadToken(file);
    if (token.empty()) return UnexpectedEnd("units");
    if (token == "<UNIT>") {
      if (open != nullptr) {
        FENRA_LOG_ERROR(
            "Error in reading voice file. Found UNIT tag when previous unit still open");
        return false;
      }
      open = &units->at(i);
      open->ids.unit_id = i;
    } else if (open == nullptr) {
      // A unit's own tag has no unit to go to; "<NAME>" and unknown tags skip their value. A stray
      // "<END_UNIT>" fails too: counting it would leave the unit at that position without its id
      // and fields.
      if (IsUnitTag(token)) {
        FENRA_LOG_ERROR("Error in reading voice file. Found %s outside a unit", token.c_str());
        return false;
      }
      ReadToken(file);
    } else if (token == "<END_UNIT>") {
      open = nullptr;
      ++i;
    } else if (token == "<CHARACTERISATION>") {
      std::string name;
      std::unique_ptr<AcousticCharacterisation> value;
      if (!ReadCharacterisation(file, &name, &value)) return false;
      if (i == 0) data->characterisation_names().push_back(name);
      open->SetAcousticCharacterisation(name, std::move(value));
    } else if (!ReadUnitField(token, file, *data, open)) {
      return false;
    }
  }
  ExpectToken("<END_UNIT_DEFINITIONS>", file);
  return true;
}

bool SaveUnits(const FlexibleInventory& inventory, tts::FileResource& file) {
  const FlexibleUnitContainer& units = inventory.units;
  file.Printf("<UNIT_DEFINITIONS>\n");
  file.Printf("  <NUM_UNITS> %d\n", units.size());
  for (int i = 0; i < units.size(); ++i) {
    const int32_t unit_id = units.at(i).ids.unit_id;
    if (!LinkExists(unit_id, units.size(), "unit", i, "unit")) return false;
    const FlexibleUnit& unit = units.at(unit_id);
    if (!LinkExists(unit.ids.model_id, inventory.models.size(), "unit", i, "model")) return false;
    const FlexibleModel& model = inventory.models.at(static_cast<int>(unit.ids.model_id));
    if (!LinkExists(model.base_type_id(), static_cast<int64_t>(inventory.basetypes.size()), "model",
                    model.id(), "basetype")) {
      return false;
    }
    file.Printf("    <UNIT>\n");
    file.Printf("      <ID>         %d\n", unit_id);
    file.Printf("      <MODEL_ID>   %d\n", static_cast<int>(unit.ids.model_id));
    file.Printf("      <NAME>       %s\n",
                inventory.basetypes[model.base_type_id()]->name().c_str());
    if (unit.marker == 0) {
      if (!RecordingExists(inventory.data, unit.ids.filename_id, unit_id)) return false;
      file.Printf("      <FILENAME>   %s\n",
                  inventory.data.IdToFilename(unit.ids.filename_id).c_str());
      file.Printf("      <START>      %f\n", unit.start);
      file.Printf("      <MID>        %f\n", unit.mid);
      file.Printf("      <END>        %f\n", unit.end);
      file.Printf("      <STARTPM>    %d\n", unit.ids.start_pm);
      file.Printf("      <NUMPMTOMID> %d\n", unit.ids.num_pm_to_mid);
      file.Printf("      <NUMPMTOEND> %d\n", unit.ids.num_pm_to_end);
      file.Printf("      <PREVID>     %d\n", static_cast<int>(unit.ids.prev_unit_id));
    }
    for (const std::string& name : inventory.data.characterisation_names()) {
      const auto found = unit.characterisations().find(name);
      if (found == unit.characterisations().end()) {
        FENRA_LOG_ERROR("Couldn't find AcousticCharacterisation to save: \"%s\"", name.c_str());
        return false;
      }
      WriteCharacterisation(name, *found->second, /*blank_before_text=*/false, file);
    }
    file.Printf("    <END_UNIT>\n");
  }
  file.Printf("<END_UNIT_DEFINITIONS>\n");
  return true;
}

bool FlexibleInventory::Load(tts::FileResource& file) {
  if (!data.Load(file)) {
    FENRA_LOG_ERROR("Failed to load voice data");
    return false;
  }
  if (!LoadBasetypes(file, &basetypes)) {
    FENRA_LOG_ERROR("Failed to load basetypes");
    return false;
  }
  if (!LoadModels(file, &models)) {
    FENRA_LOG_ERROR("Failed to load models");
    return false;
  }
  if (!LoadUnits(file, &data, &units)) {
    FENRA_LOG_ERROR("Failed to load units");
    return false;
  }
  return LinksExist(*this);
}

bool FlexibleInventory::Save(tts::FileResource& file) {
  return data.Save(file) && SaveBasetypes(basetypes, file) && SaveModels(models, file) &&
         SaveUnits(*this, file);
}

}  // namespace speech::fenra
