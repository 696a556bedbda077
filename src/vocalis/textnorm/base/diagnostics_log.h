// The writer of an utterance's TextnormDiagnostics: rule applications, free-text lines and nested
// records, each under the name of the component that wrote it. Nothing is written unless the
// caller asked for diagnostics, and a fault in the record never fails the caller.
#pragma once

#include <string>
#include <string_view>

#include "vocalis/schemas/textnorm/textnorm_diagnostics.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

// The utterance's record, created when absent; null unless `collect` is set. It takes no step:
// every entry names its component when it is added.
TextnormDiagnostics* GetTextnormDiagnostics(Utterance* utterance, bool collect);

// A new, empty operation under the component: in the record's last StreamDiagnostics when that is
// the component's, else in a new one. A record marked `append_recursively` is descended first.
TextnormOperation* AddOperation(const std::string& component, TextnormDiagnostics* record);

// Builds one `code_diagnostic` line. With a null record it does nothing.
//
//   CodeDiagnostic(name(), record) << "Added word [" << word << "]";
class CodeDiagnostic {
 public:
  CodeDiagnostic(const std::string& component, TextnormDiagnostics* record);

  CodeDiagnostic& operator<<(std::string_view text);
  // Written on one line, without links and indices.
  CodeDiagnostic& operator<<(const Token& token);
  // Written on one line, without links.
  CodeDiagnostic& operator<<(const Word& word);

 private:
  std::string* line_ = nullptr;
};

// The one-line forms that diagnostics use, also for log lines.
std::string TokenText(const Token& token);
std::string WordText(const Word& word);

// Opens a nested record, into which later operations go until it is closed. An empty record
// without any operation is removed again on closing.
class RecursiveDiagnostics {
 public:
  RecursiveDiagnostics(const std::string& component, TextnormDiagnostics* record);
  ~RecursiveDiagnostics();

  RecursiveDiagnostics(const RecursiveDiagnostics&) = delete;
  RecursiveDiagnostics& operator=(const RecursiveDiagnostics&) = delete;

 private:
  TextnormDiagnostics* held_ = nullptr;
};

}  // namespace speech::tts
