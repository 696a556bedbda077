// A morphological analysis, and the text form in which it travels between the text steps: the base
// form, "~~", then KEY=VALUE for every other attribute in key order, joined by "~~", as in
// "кот~~POS=N~~case=nom". The form has no escape, so a '~' in a base form cannot be told from the
// separator; the reader copes with what such a form gives without failing.
#pragma once

#include <map>
#include <string>

namespace nlp::morphology {

// Attribute name to value, in byte order of the names. "POS" is the part of speech, "BASE_FORM"
// the lemma; "NONE" stands for no value.
using Analysis = std::map<std::string, std::string>;

std::string FormatAnalysis(const Analysis& analysis);

// Splits off the base form of an analysis text, which may begin with "BASE_FORM=". `start` is the
// byte position where the attributes begin: the text's size when there are none, -1 for an empty
// text.
void ExtractBaseForm(const std::string& token, std::string* base_form, int* start);

// Replaces `analysis` with the one that `token` holds. The attributes are read only when one of
// "POS=", "IS_PREFIX=" or "IS_SUFFIX=" occurs among them; the first value of a key wins. A piece
// without '=' is logged as an ERROR and passed over.
void ParseAnalysis(const std::string& token, Analysis* analysis);

}  // namespace nlp::morphology
