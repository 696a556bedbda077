// The grammar manager holds the named rules of one grammar and rewrites text through them.
#pragma once

#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vocalis/fst/vector_fst.h"

namespace speech::tts {

class FileResource;

// The rule table of a grammar: each rule a transducer over arcs of type `Arc`, owned here and found
// by its name. An entry without a transducer counts as missing.
template <class Arc>
class AbstractGrmManager {
 public:
  virtual ~AbstractGrmManager() = default;

  // Archives are never written here: this only logs so.
  virtual void ExportFar(const std::string& filename) const = 0;

 protected:
  using RuleTable = std::map<std::string, std::unique_ptr<const nlp_fst::Fst<Arc>>>;

  RuleTable rules_;
};

// Loads, hands out and applies the rules. Once it is loaded, any number of threads may rewrite and
// copy rules at once. It is built for standard arcs, the arcs of every grammar archive.
template <class Arc>
class GrmManagerSpec : public AbstractGrmManager<Arc> {
 public:
  using Fst = nlp_fst::Fst<Arc>;
  using MutableFst = nlp_fst::MutableFst<Arc>;

  void ExportFar(const std::string& filename) const override;

  // Replaces all rules by those of an archive, each sorted by input label. If any part of it cannot
  // be read, logs, returns false and keeps the old rules. The rules do not need the resource. This
  // is the manager's one load from a file resource, named for what it reads rather than where it
  // reads it from, beside the stream form below: the resource builder and the grammar module both
  // open grammars through it.
  virtual bool LoadArchive(FileResource* resource);
  bool LoadArchive(std::istream& stream, const std::string& name);

  // Adds or replaces a rule. To be applied, it should be sorted by input label.
  virtual void SetFst(const std::string& name, std::unique_ptr<const Fst> fst);

  // The rule, or null. Reading a compact rule fills its cache, so a thread that shares the manager
  // works on GetFstCopy.
  virtual const Fst* GetFst(const std::string& name) const;
  virtual std::unique_ptr<Fst> GetFstCopy(const std::string& name) const;

  // Each Rewrite composes its input with the named rule; a text is taken byte by byte. The rule is
  // a pushdown transducer if `pdt_parens_rule` is named, with two stacks if `mpdt_assignments_rule`
  // is too (only a rewrite into a transducer takes one). A rule that is missing or cannot be
  // applied is logged, and the result is false. On false the output is unchanged.

  // These give the output of the best path, and fail if the rule does not accept the input.
  virtual bool Rewrite(const std::string& rule, std::string_view input, std::string* output,
                       const std::string& pdt_parens_rule = "") const;
  virtual bool Rewrite(const std::string& rule, const Fst& input, std::string* output,
                       const std::string& pdt_parens_rule = "") const;

  // These give all paths, trimmed: no states if the rule does not accept the input.
  virtual bool Rewrite(const std::string& rule, std::string_view input, MutableFst* output,
                       const std::string& pdt_parens_rule = "") const;
  virtual bool Rewrite(const std::string& rule, const Fst& input, MutableFst* output,
                       const std::string& pdt_parens_rule = "",
                       const std::string& mpdt_assignments_rule = "") const;

 protected:
  using typename AbstractGrmManager<Arc>::RuleTable;
  using AbstractGrmManager<Arc>::rules_;

 private:
  static std::optional<RuleTable> ReadRules(std::istream& stream);

  // GetFstCopy that logs a missing rule as "<role> <name> not found.".
  std::unique_ptr<Fst> RequireRule(const std::string& name, const char* role) const;

  std::optional<nlp_fst::VectorFst<Arc>> Apply(const std::string& rule, const Fst& input,
                                               const std::string& pdt_parens_rule,
                                               const std::string& mpdt_assignments_rule) const;
};

// The members are compiled once, for standard arcs.
extern template class GrmManagerSpec<nlp_fst::StdArc>;

// The manager that the pipeline creates.
class GrmManager final : public GrmManagerSpec<nlp_fst::StdArc> {
 public:
  ~GrmManager() override = default;
};

}  // namespace speech::tts
