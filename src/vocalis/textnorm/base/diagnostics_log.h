// The writer of an utterance's TextnormDiagnostics: rule applications, free-text lines and nested
// records, each under the name of the component that wrote it. Nothing is written unless the
// caller asked for diagnostics, and a fault in the record never fails the caller.
#pragma once

#include <string>
#include <string_view>

#include "vocalis/schemas/textnorm/textnorm_diagnostics.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

class TextnormAlgorithm;

// The utterance's record, created when absent; null unless `collect` is set. The record is the
// utterance's, whichever step asks: `algorithm` names the caller and may be null (a member of a
// pronunciation chain is no text algorithm), and every entry names its component when it is added.
TextnormDiagnostics* GetTextnormDiagnostics(const TextnormAlgorithm* algorithm,
                                            Utterance* utterance, bool collect);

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

class RecursiveDiagnostics;

// Opens a nested record under the component, into which later operations go until it is closed,
// and keeps the level that holds it in the holder. With a null record the holder stays empty.
void BeginRecursiveDiagnostics(RecursiveDiagnostics* holder, const std::string& component,
                               TextnormDiagnostics* record);
// Closes the holder's nested record and empties the holder; an empty holder does nothing. A nested
// record without any operation is removed again.
void EndRecursiveDiagnostics(RecursiveDiagnostics* holder);

// The scope of one nested record: opened on construction, closed on destruction.
class RecursiveDiagnostics {
 public:
  RecursiveDiagnostics(const std::string& component, TextnormDiagnostics* record) {
    BeginRecursiveDiagnostics(this, component, record);
  }
  ~RecursiveDiagnostics() { EndRecursiveDiagnostics(this); }

  RecursiveDiagnostics(const RecursiveDiagnostics&) = delete;
  RecursiveDiagnostics& operator=(const RecursiveDiagnostics&) = delete;

 private:
  friend void BeginRecursiveDiagnostics(RecursiveDiagnostics*, const std::string&,
                                        TextnormDiagnostics*);
  friend void EndRecursiveDiagnostics(RecursiveDiagnostics*);

  TextnormDiagnostics* held_ = nullptr;
};

}  // namespace speech::tts
