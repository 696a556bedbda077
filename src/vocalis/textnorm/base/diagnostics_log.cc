#include "vocalis/textnorm/base/diagnostics_log.h"

#include "base/logging.h"
#include "vocalis/engine/text/proto_text.h"

namespace speech::tts {
namespace {

constexpr char kNoStreamDiagnostics[] =
    "Request for recursive textnorm diagnostics but noStreamDiagnostics protos present!";
constexpr char kNoRecursiveRecord[] =
    "Request for recursive textnorm diagnostics but last TextnormOperation.pb.has no recursive "
    "TextnormDiagnostics!";

// The last operation of the record's last StreamDiagnostics, or null with the log line.
TextnormOperation* LastOperation(TextnormDiagnostics* record) {
  const int streams = record->stream_diagnostics_size();
  if (streams == 0 || record->stream_diagnostics(streams - 1).operation_size() == 0) {
    LOG(ERROR) << kNoStreamDiagnostics;
    return nullptr;
  }
  StreamDiagnostics* last = record->mutable_stream_diagnostics(streams - 1);
  return last->mutable_operation(last->operation_size() - 1);
}

// The record that new entries go into: the innermost open nested one.
TextnormDiagnostics* Innermost(TextnormDiagnostics* record) {
  while (record->append_recursively()) {
    TextnormOperation* operation = LastOperation(record);
    if (operation == nullptr) break;
    if (!operation->has_recursive_diagnostic()) {
      LOG(ERROR) << kNoRecursiveRecord;
      break;
    }
    record = operation->mutable_recursive_diagnostic();
  }
  return record;
}

// A new operation in `level` itself, which is not descended.
TextnormOperation* AddOperationAt(const std::string& component, TextnormDiagnostics* level) {
  const int streams = level->stream_diagnostics_size();
  StreamDiagnostics* stream =
      streams > 0 && level->stream_diagnostics(streams - 1).component() == component
          ? level->mutable_stream_diagnostics(streams - 1)
          : level->add_stream_diagnostics();
  stream->set_component(component);
  return stream->add_operation();
}

}  // namespace

TextnormDiagnostics* GetTextnormDiagnostics(const TextnormAlgorithm* /*algorithm*/,
                                            Utterance* utterance, bool collect) {
  if (!collect) return nullptr;
  return utterance->mutable_diagnostics()->mutable_textnorm();
}

TextnormOperation* AddOperation(const std::string& component, TextnormDiagnostics* record) {
  return AddOperationAt(component, Innermost(record));
}

CodeDiagnostic::CodeDiagnostic(const std::string& component, TextnormDiagnostics* record) {
  if (record != nullptr) line_ = AddOperation(component, record)->mutable_code_diagnostic();
}

CodeDiagnostic& CodeDiagnostic::operator<<(std::string_view text) {
  if (line_ != nullptr) line_->append(text);
  return *this;
}

CodeDiagnostic& CodeDiagnostic::operator<<(const Token& token) {
  if (line_ != nullptr) line_->append(TokenText(token));
  return *this;
}

CodeDiagnostic& CodeDiagnostic::operator<<(const Word& word) {
  if (line_ != nullptr) line_->append(WordText(word));
  return *this;
}

std::string TokenText(const Token& token) {
  Token copy = token;
  copy.clear_links();
  copy.clear_start_index();
  copy.clear_end_index();
  return ProtoToTextString(copy);
}

std::string WordText(const Word& word) {
  Word copy = word;
  copy.clear_links();
  return ProtoToTextString(copy);
}

void BeginRecursiveDiagnostics(RecursiveDiagnostics* holder, const std::string& component,
                               TextnormDiagnostics* record) {
  holder->held_ = nullptr;
  if (record == nullptr) return;
  // Descended once: a broken nesting mark at the level reached is reported once, not twice.
  record = Innermost(record);
  AddOperationAt(component, record)->mutable_recursive_diagnostic();
  record->set_append_recursively(true);
  holder->held_ = record;
}

void EndRecursiveDiagnostics(RecursiveDiagnostics* holder) {
  TextnormDiagnostics* const held = holder->held_;
  if (held == nullptr) return;
  holder->held_ = nullptr;
  held->set_append_recursively(false);
  TextnormOperation* operation = LastOperation(held);
  if (operation == nullptr) return;
  if (!operation->has_recursive_diagnostic()) {
    LOG(ERROR) << kNoRecursiveRecord;
    return;
  }
  if (operation->recursive_diagnostic().stream_diagnostics_size() > 0) return;
  StreamDiagnostics* stream = held->mutable_stream_diagnostics(held->stream_diagnostics_size() - 1);
  stream->mutable_operation()->RemoveLast();
  if (stream->operation_size() == 0) held->mutable_stream_diagnostics()->RemoveLast();
}

}  // namespace speech::tts
