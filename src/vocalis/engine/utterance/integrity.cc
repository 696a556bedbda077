#include "vocalis/engine/utterance/integrity.h"

#include <string>
#include <vector>

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/engine/utterance/links.h"
#include "vocalis/schemas/linguistic/linguistic_structure.pb.h"

namespace speech::tts {
namespace {

// One of the four lists, reduced to its links.
struct Level {
  template <typename List>
  Level(const char* kind, const List& items, bool needs_children)
      : kind(kind), needs_children(needs_children) {
    links.reserve(items.size());
    for (const auto& item : items) links.push_back(&item.links());
  }

  int size() const { return links.size(); }

  const char* kind;
  bool needs_children;
  std::vector<const Links*> links;
};

// Logs a fault and returns false.
template <typename... Pieces>
[[gnu::cold]] bool Corrupt(const Pieces&... pieces) {
  ((LOG(ERROR) << "Corrupt utterance: ") << ... << pieces);
  return false;
}

bool CheckChild(const Level& parents, int parent, const Level& children, int child) {
  if (!IsIndexOf(children, child)) {
    return Corrupt(parents.kind, " ", parent, " has child outside range of ", children.kind);
  }
  const Links& links = *children.links[child];
  if (!links.has_own_index()) return Corrupt(children.kind, " ", child, " own index missing");
  if (links.own_index() != child) {
    return Corrupt(children.kind, " ", child, " own index is ", links.own_index());
  }
  if (!links.has_parent()) {
    return Corrupt(children.kind, " ", child, " is a child but its parent is not set");
  }
  if (links.parent() != parent) {
    return Corrupt(children.kind, " ", child, " is not the child of its parent (", parents.kind,
                   " ", parent, ")");
  }
  return true;
}

// Whether both ends of the parent's range are set. What is odd about it otherwise is only logged.
bool HasChildRange(const Level& parents, int parent) {
  const Links& links = *parents.links[parent];
  if (links.has_first_child() && links.has_last_child()) return true;
  if (links.has_first_child()) {
    Corrupt(parents.kind, " ", parent, " has first_child but not last_child.");
  } else if (links.has_last_child()) {
    Corrupt(parents.kind, " ", parent, " has last_child but not first_child.");
  } else if (parents.needs_children) {
    LOG(WARNING) << "Incomplete utterance: " << parents.kind << " " << parent
                 << " has no children.";
  }
  return false;
}

bool CheckEnds(const Level& parents, const Level& children) {
  const Links& first = *parents.links.front();
  if (first.first_child() != 0) {
    return Corrupt("Initial ", parents.kind, " has first child of ", first.first_child(),
                   " should have 0.");
  }
  const Links& last = *parents.links.back();
  if (last.has_last_child() && last.last_child() != children.size() - 1) {
    return Corrupt("Final ", parents.kind, " has last child of ", last.last_child(),
                   "; should have ", children.size() - 1, ".");
  }
  return true;
}

bool CheckLevel(const Level& parents, const Level& children) {
  if (parents.size() == 0 || children.size() == 0) return true;
  int previous_last_child = -1;
  for (int parent = 0; parent < parents.size(); ++parent) {
    const Links& links = *parents.links[parent];
    if (!links.has_own_index()) return Corrupt(parents.kind, " ", parent, " own index is missing.");
    if (links.own_index() != parent) {
      return Corrupt(parents.kind, " ", parent, " own index is ", links.own_index(), ".");
    }
    if (!HasChildRange(parents, parent)) continue;

    for (int child = links.first_child(); child <= links.last_child(); ++child) {
      if (!CheckChild(parents, parent, children, child)) return false;
    }
    if (links.first_child() != previous_last_child + 1) {
      return Corrupt(parents.kind, " ", parent,
                     " has first_child that is not adjacent to its predecessor's last_child.");
    }
    previous_last_child = links.last_child();
  }
  return CheckEnds(parents, children);
}

std::string LinksDebugString(const Level& level) {
  std::string text;
  for (int i = 0; i < level.size(); ++i) {
    const Links& links = *level.links[i];
    text += base::FormatToString("%d(%d):[%d:%d,%d] ", i, links.own_index(), links.parent(),
                                 links.first_child(), links.last_child());
  }
  return text;
}

}  // namespace

bool CheckIntegrity(const LinguisticStructure& structure) {
  const Level tokens("token", structure.tokens(), /*needs_children=*/false);
  const Level words("word", structure.words(), /*needs_children=*/true);
  const Level syllables("syllable", structure.syllables(), /*needs_children=*/true);
  const Level phonemes("phoneme", structure.phonemes(), /*needs_children=*/false);
  if (CheckLevel(tokens, words) && CheckLevel(words, syllables) &&
      CheckLevel(syllables, phonemes)) {
    return true;
  }
  LOG(ERROR) << "Broken utterance";
  LOG(ERROR) << "Tokens " << LinksDebugString(tokens);
  LOG(ERROR) << "Words " << LinksDebugString(words);
  LOG(ERROR) << "Syllables " << LinksDebugString(syllables);
  LOG(ERROR) << "Phonemes " << LinksDebugString(phonemes);
  return false;
}

}  // namespace speech::tts
