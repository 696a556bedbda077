// Between UTF-8 text and one label for each character.
//
// The coding is the lax one of up to six bytes: overlong forms, surrogates and values beyond
// Unicode pass as they are, so that any label that is not negative has a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vocalis/fst/arc.h"

namespace nlp_fst {

// Appends to `labels`. At a malformed sequence it logs and returns false; what came before stays.
bool UTF8StringToLabels(std::string_view text, std::vector<Label>* labels);

// Replaces `text`. For a negative label it logs and returns false, leaving `text` as it was.
bool LabelsToUTF8String(const std::vector<Label>& labels, std::string* text);

}  // namespace nlp_fst
