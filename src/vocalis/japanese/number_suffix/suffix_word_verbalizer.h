// The readings of a Japanese number and the counter word after it, which change each other:
// 一本 is いっぽん, not いちほん. A rule table finds the counter's category, rewrites the number's
// reading by a regular expression and voices, half-voices or replaces the counter's first kana.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vocalis/schemas/textnorm/suffix_word_verbalizer_rules.pb.h"

namespace re2 {
class RE2;
}

namespace speech::tts::japanese {

class SuffixWordVerbalizerInterface {
 public:
  virtual ~SuffixWordVerbalizerInterface() = default;
  // Always fills both outputs.
  virtual void Verbalize(const std::string& number, const std::string& suffix,
                         const std::string& number_reading, const std::string& suffix_reading,
                         const std::string& suffix_features, std::string* number_output,
                         std::string* suffix_output) const = 0;
};

class SuffixWordVerbalizer : public SuffixWordVerbalizerInterface {
 public:
  SuffixWordVerbalizer();
  ~SuffixWordVerbalizer() override;

  // Replaces the tables; false, logged, when a pattern does not compile. Read-only afterwards.
  bool Init(const SuffixWordVerbalizerRules& rules);

  void Verbalize(const std::string& number, const std::string& suffix,
                 const std::string& number_reading, const std::string& suffix_reading,
                 const std::string& suffix_features, std::string* number_output,
                 std::string* suffix_output) const override;

  // "*" keeps `reading`; "VOICED" and "UNVOICED" change its first kana; anything else replaces it.
  static std::string TransformSuffixReading(const std::string& reading,
                                            const std::string& operation);

 private:
  struct Category {
    const re2::RE2* re;
    const re2::RE2* reading_re;
    std::string rule;
  };
  struct Rewrite {
    const re2::RE2* re;  // null: a stop entry
    std::string number_output;
    std::string suffix_output;
  };

  const re2::RE2* GetRegex(const std::string& pattern);
  std::string SuffixBaseReading(const std::string& suffix_reading,
                                const std::string& features) const;
  std::string FindSuffixCategory(const std::string& suffix, const std::string& base_reading,
                                 const std::string& features) const;
  void ApplyRewriteRules(const std::string& category, const std::string& base_reading,
                         std::string* number_output, std::string* suffix_output) const;

  std::map<std::string, std::unique_ptr<re2::RE2>> regex_cache_;
  std::vector<Category> categories_;
  std::map<std::string, std::vector<Rewrite>> rewrites_;
  std::vector<Rewrite> exceptions_;
  const std::set<std::string> special_categories_;
};

}  // namespace speech::tts::japanese
