// The first line of every voice: "QUINTELO-VESK" and one digit that names the kind of voice that
// follows, ended by "\r\n". A file may hold several voices, each after its own header.
#pragma once

#include <cstdint>

#include "vocalis/framework/file/file_resource.h"

namespace speech::fenra {

// What the digit of a header says.
enum VoiceType : int32_t {
  kUnitSelectionVoice = 0,
  kMappedUnitSelectionVoice = 1,  // The only kind that the unit-selection resource accepts.
  kHmmVoice = 2,
  kHmmVoiceV3 = 3,   // Read as an HMM voice too.
  kNoVoiceType = 4,  // No valid header.
};

inline constexpr char kVoiceHeaderWord[] = "QUINTELO-VESK";

struct VoiceInfo {
  int32_t type = kNoVoiceType;
};

// Reads the next line, and returns the type that it names (also stored in `info`). kNoVoiceType
// when it is no header: silently at the end of the file, which ends a file of several voices, and
// otherwise after an error line. Blanks around the header are allowed.
int ReadVoiceHeader(VoiceInfo* info, tts::FileResource& file);

// Writes the header of `info`'s type. False when the write falls short, so that a voice writer can
// tell a voice it could not save from one it saved.
bool WriteVoiceHeader(const VoiceInfo& info, tts::FileResource& file);

}  // namespace speech::fenra
