#include "base/language_codes.h"

#include <initializer_list>
#include <iterator>

namespace base {
namespace {

struct Language {
  const char* name;
  const char* two_letter_code;
  const char* three_letter_code;
  const char* alternative_code;
};

// Indexed by the language's number. Voice data uses the withdrawn codes "iw" and "jw".
// clang-format off
constexpr Language LanguageCodeTable[] = {
    {"ENGLISH", "en", "eng", nullptr},  // 0
    {"DANISH", "da", "dan", nullptr},  // 1
    {"DUTCH", "nl", "dut", nullptr},  // 2
    {"FINNISH", "fi", "fin", nullptr},  // 3
    {"FRENCH", "fr", "fre", nullptr},  // 4
    {"GERMAN", "de", "ger", nullptr},  // 5
    {"HEBREW", "iw", "heb", "he"},  // 6
    {"ITALIAN", "it", "ita", nullptr},  // 7
    {"Japanese", "ja", "jpn", nullptr},  // 8
    {"Korean", "ko", "kor", nullptr},  // 9
    {"NORWEGIAN", "no", "nor", "nb"},  // 10
    {"POLISH", "pl", "pol", nullptr},  // 11
    {"PORTUGUESE", "pt", "por", nullptr},  // 12
    {"RUSSIAN", "ru", "rus", nullptr},  // 13
    {"SPANISH", "es", "spa", nullptr},  // 14
    {"SWEDISH", "sv", "swe", nullptr},  // 15
    {"Chinese", "zh", "chi", "zh-CN"},  // 16
    {"CZECH", "cs", "cze", nullptr},  // 17
    {"GREEK", "el", "gre", nullptr},  // 18
    {"ICELANDIC", "is", "ice", nullptr},  // 19
    {"LATVIAN", "lv", "lav", nullptr},  // 20
    {"LITHUANIAN", "lt", "lit", nullptr},  // 21
    {"ROMANIAN", "ro", "rum", nullptr},  // 22
    {"HUNGARIAN", "hu", "hun", nullptr},  // 23
    {"ESTONIAN", "et", "est", nullptr},  // 24
    {"TG_UNKNOWN_LANGUAGE", nullptr, nullptr, "ut"},  // 25
    {"Unknown", nullptr, nullptr, "un"},  // 26
    {"BULGARIAN", "bg", "bul", nullptr},  // 27
    {"CROATIAN", "hr", "scr", nullptr},  // 28
    {"SERBIAN", "sr", "scc", nullptr},  // 29
    {"IRISH", "ga", "gle", nullptr},  // 30
    {"GALICIAN", "gl", "glg", nullptr},  // 31
    {"TAGALOG", "tl", "tgl", "fil"},  // 32
    {"TURKISH", "tr", "tur", nullptr},  // 33
    {"UKRAINIAN", "uk", "ukr", nullptr},  // 34
    {"HINDI", "hi", "hin", nullptr},  // 35
    {"MACEDONIAN", "mk", "mac", nullptr},  // 36
    {"BENGALI", "bn", "ben", nullptr},  // 37
    {"INDONESIAN", "id", "ind", "in"},  // 38
    {"LATIN", "la", "lat", nullptr},  // 39
    {"MALAY", "ms", "may", nullptr},  // 40
    {"MALAYALAM", "ml", "mal", nullptr},  // 41
    {"WELSH", "cy", "wel", nullptr},  // 42
    {"NEPALI", "ne", "nep", nullptr},  // 43
    {"TELUGU", "te", "tel", nullptr},  // 44
    {"ALBANIAN", "sq", "alb", nullptr},  // 45
    {"TAMIL", "ta", "tam", nullptr},  // 46
    {"BELARUSIAN", "be", "bel", nullptr},  // 47
    {"JAVANESE", "jw", "jav", "jv"},  // 48
    {"OCCITAN", "oc", "oci", nullptr},  // 49
    {"URDU", "ur", "urd", nullptr},  // 50
    {"BIHARI", "bh", "bih", nullptr},  // 51
    {"GUJARATI", "gu", "guj", nullptr},  // 52
    {"THAI", "th", "tha", nullptr},  // 53
    {"ARABIC", "ar", "ara", nullptr},  // 54
    {"CATALAN", "ca", "cat", nullptr},  // 55
    {"ESPERANTO", "eo", "epo", nullptr},  // 56
    {"BASQUE", "eu", "baq", nullptr},  // 57
    {"INTERLINGUA", "ia", "ina", nullptr},  // 58
    {"KANNADA", "kn", "kan", nullptr},  // 59
    {"PUNJABI", "pa", "pan", nullptr},  // 60
    {"SCOTS_GAELIC", "gd", "gla", nullptr},  // 61
    {"SWAHILI", "sw", "swa", nullptr},  // 62
    {"SLOVENIAN", "sl", "slv", nullptr},  // 63
    {"MARATHI", "mr", "mar", nullptr},  // 64
    {"MALTESE", "mt", "mlt", nullptr},  // 65
    {"VIETNAMESE", "vi", "vie", nullptr},  // 66
    {"FRISIAN", "fy", "fry", nullptr},  // 67
    {"SLOVAK", "sk", "slo", nullptr},  // 68
    {"ChineseT", nullptr, nullptr, "zh-TW"},  // 69
    {"FAROESE", "fo", "fao", nullptr},  // 70
    {"SUNDANESE", "su", "sun", nullptr},  // 71
    {"UZBEK", "uz", "uzb", nullptr},  // 72
    {"AMHARIC", "am", "amh", nullptr},  // 73
    {"AZERBAIJANI", "az", "aze", nullptr},  // 74
    {"GEORGIAN", "ka", "geo", nullptr},  // 75
    {"TIGRINYA", "ti", "tir", nullptr},  // 76
    {"PERSIAN", "fa", "per", nullptr},  // 77
    {"BOSNIAN", "bs", "bos", nullptr},  // 78
    {"SINHALESE", "si", "sin", nullptr},  // 79
    {"NORWEGIAN_N", "nn", "nno", nullptr},  // 80
    {"PORTUGUESE_P", nullptr, nullptr, "pt-PT"},  // 81
    {"PORTUGUESE_B", nullptr, nullptr, "pt-BR"},  // 82
    {"XHOSA", "xh", "xho", nullptr},  // 83
    {"ZULU", "zu", "zul", nullptr},  // 84
    {"GUARANI", "gn", "grn", nullptr},  // 85
    {"SESOTHO", "st", "sot", nullptr},  // 86
    {"TURKMEN", "tk", "tuk", nullptr},  // 87
    {"KYRGYZ", "ky", "kir", nullptr},  // 88
    {"BRETON", "br", "bre", nullptr},  // 89
    {"TWI", "tw", "twi", nullptr},  // 90
    {"YIDDISH", "yi", "yid", "ji"},  // 91
    {"SERBO_CROATIAN", "sh", nullptr, "sr-Latn"},  // 92
    {"SOMALI", "so", "som", nullptr},  // 93
    {"UIGHUR", "ug", "uig", nullptr},  // 94
    {"KURDISH", "ku", "kur", nullptr},  // 95
    {"MONGOLIAN", "mn", "mon", nullptr},  // 96
    {"ARMENIAN", "hy", "arm", nullptr},  // 97
    {"LAOTHIAN", "lo", "lao", nullptr},  // 98
    {"SINDHI", "sd", "snd", nullptr},  // 99
    {"RHAETO_ROMANCE", "rm", "roh", nullptr},  // 100
    {"AFRIKAANS", "af", "afr", nullptr},  // 101
    {"LUXEMBOURGISH", "lb", "ltz", nullptr},  // 102
    {"BURMESE", "my", "bur", nullptr},  // 103
    {"KHMER", "km", "khm", nullptr},  // 104
    {"TIBETAN", "bo", "tib", nullptr},  // 105
    {"DHIVEHI", "dv", "div", nullptr},  // 106
    {"CHEROKEE", nullptr, "chr", nullptr},  // 107
    {"SYRIAC", nullptr, "syr", nullptr},  // 108
    {"LIMBU", nullptr, nullptr, "sit-NP"},  // 109
    {"ORIYA", "or", "ori", nullptr},  // 110
    {"ASSAMESE", "as", "asm", nullptr},  // 111
    {"CORSICAN", "co", "cos", nullptr},  // 112
    {"INTERLINGUE", "ie", "ine", nullptr},  // 113
    {"KAZAKH", "kk", "kaz", nullptr},  // 114
    {"LINGALA", "ln", "lin", nullptr},  // 115
    {"MOLDAVIAN", "mo", "mol", "ro-MD"},  // 116
    {"PASHTO", "ps", "pus", nullptr},  // 117
    {"QUECHUA", "qu", "que", nullptr},  // 118
    {"SHONA", "sn", "sna", nullptr},  // 119
    {"TAJIK", "tg", "tgk", nullptr},  // 120
    {"TATAR", "tt", "tat", nullptr},  // 121
    {"TONGA", "to", "tog", nullptr},  // 122
    {"YORUBA", "yo", "yor", nullptr},  // 123
    {"CREOLES_AND_PIDGINS_ENGLISH_BASED", nullptr, "cpe", nullptr},  // 124
    {"CREOLES_AND_PIDGINS_FRENCH_BASED", nullptr, "cpf", nullptr},  // 125
    {"CREOLES_AND_PIDGINS_PORTUGUESE_BASED", nullptr, "cpp", nullptr},  // 126
    {"CREOLES_AND_PIDGINS_OTHER", nullptr, "crp", nullptr},  // 127
    {"MAORI", "mi", "mao", nullptr},  // 128
    {"WOLOF", "wo", "wol", nullptr},  // 129
    {"ABKHAZIAN", "ab", "abk", nullptr},  // 130
    {"AFAR", "aa", "aar", nullptr},  // 131
    {"AYMARA", "ay", "aym", nullptr},  // 132
    {"BASHKIR", "ba", "bak", nullptr},  // 133
    {"BISLAMA", "bi", "bis", nullptr},  // 134
    {"DZONGKHA", "dz", "dzo", nullptr},  // 135
    {"FIJIAN", "fj", "fij", nullptr},  // 136
    {"GREENLANDIC", "kl", "kal", nullptr},  // 137
    {"HAUSA", "ha", "hau", nullptr},  // 138
    {"HAITIAN_CREOLE", "ht", "hat", nullptr},  // 139
    {"INUPIAK", "ik", "ipk", nullptr},  // 140
    {"INUKTITUT", "iu", "iku", nullptr},  // 141
    {"KASHMIRI", "ks", "kas", nullptr},  // 142
    {"KINYARWANDA", "rw", "kin", nullptr},  // 143
    {"MALAGASY", "mg", "mlg", nullptr},  // 144
    {"NAURU", "na", "nau", nullptr},  // 145
    {"OROMO", "om", "orm", nullptr},  // 146
    {"RUNDI", "rn", "run", nullptr},  // 147
    {"SAMOAN", "sm", "smo", nullptr},  // 148
    {"SANGO", "sg", "sag", nullptr},  // 149
    {"SANSKRIT", "sa", "san", nullptr},  // 150
    {"SISWANT", "ss", "ssw", nullptr},  // 151
    {"TSONGA", "ts", "tso", nullptr},  // 152
    {"TSWANA", "tn", "tsn", nullptr},  // 153
    {"VOLAPUK", "vo", "vol", nullptr},  // 154
    {"ZHUANG", "za", "zha", nullptr},  // 155
    {"KHASI", nullptr, "kha", nullptr},  // 156
    {"SCOTS", nullptr, "sco", nullptr},  // 157
    {"GANDA", "lg", "lug", nullptr},  // 158
    {"MANX", "gv", "glv", nullptr},  // 159
    {"MONTENEGRIN", nullptr, nullptr, "sr-ME"},  // 160
    {"AKAN", "ak", "aka", nullptr},  // 161
    {"IGBO", "ig", "ibo", nullptr},  // 162
    {"MAURITIAN_CREOLE", nullptr, "mfe", nullptr},  // 163
    {"HAWAIIAN", nullptr, "haw", nullptr},  // 164
    {"CEBUANO", nullptr, "ceb", nullptr},  // 165
    {"EWE", "ee", "ewe", nullptr},  // 166
    {"GA", nullptr, "gaa", nullptr},  // 167
    {"HMONG", nullptr, "hmn", nullptr},  // 168
    {"KRIO", nullptr, "kri", nullptr},  // 169
    {"LOZI", nullptr, "loz", nullptr},  // 170
    {"LUBA_LULUA", nullptr, "lua", nullptr},  // 171
    {"LUO_KENYA_AND_TANZANIA", nullptr, "luo", nullptr},  // 172
    {"NEWARI", nullptr, "new", nullptr},  // 173
    {"NYANJA", "ny", "nya", nullptr},  // 174
    {"OSSETIAN", "os", "oss", nullptr},  // 175
    {"PAMPANGA", nullptr, "pam", nullptr},  // 176
    {"PEDI", nullptr, "nso", nullptr},  // 177
    {"RAJASTHANI", nullptr, "raj", nullptr},  // 178
    {"SESELWA_CREOLE_FRENCH", nullptr, "crs", nullptr},  // 179
    {"TUMBUKA", nullptr, "tum", nullptr},  // 180
    {"VENDA", "ve", "ven", nullptr},  // 181
    {"WARAY_PHILIPPINES", nullptr, "war", nullptr},  // 182
};
// clang-format on
static_assert(std::size(LanguageCodeTable) == 183);

}  // namespace

const char* LanguageCode(unsigned language) {
  if (language < std::size(LanguageCodeTable)) {
    const Language& row = LanguageCodeTable[language];
    for (const char* code : {row.two_letter_code, row.three_letter_code, row.alternative_code}) {
      if (code != nullptr) return code;
    }
  }
  return " invalid_language_code";
}

}  // namespace base
