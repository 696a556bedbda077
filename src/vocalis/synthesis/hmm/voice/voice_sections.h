// The tagged text sections of an HMM voice file. A section is its opening tag, lines of text and
// its closing tag on a line of its own; tags are read as blank-separated tokens. Every piece is
// written padded with leading blanks to a multiple of 4 bytes, so that a binary block after it
// stays aligned.
#pragma once

#include <string>

#include "vocalis/framework/file/file_resource.h"

namespace speech::fenra::hmm {

inline std::string OpeningTag(const std::string& name) { return "<" + name + ">"; }
inline std::string ClosingTag(const std::string& name) { return "</" + name + ">"; }

// The lines between the tags, joined by "\n". False when the next token is not the opening tag
// (logged when `report`), or the file ends before the closing tag's line does.
bool ReadSection(tts::FileResource& file, const std::string& name, std::string* text,
                 bool report = true);

// The section's text read as a base-10 integer (its leading digits, 0 without any) or as a
// float; false, and the value untouched, when ReadSection fails.
bool ReadSectionInt(tts::FileResource& file, const std::string& name, int* value,
                    bool report = true);
bool ReadSectionFloat(tts::FileResource& file, const std::string& name, float* value,
                      bool report = true);

// Whether the next token is `token`; the file is left where it was.
bool NextTokenIs(tts::FileResource& file, const std::string& token);

bool WritePaddedLine(tts::FileResource& file, const std::string& text);
// The opening tag, the value and the closing tag, as one padded piece.
bool WriteSection(tts::FileResource& file, const std::string& name, const std::string& value);

}  // namespace speech::fenra::hmm
