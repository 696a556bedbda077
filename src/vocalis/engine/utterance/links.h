// The links of an utterance's items: tokens, words, syllables, phonemes, specifications and frames.
// Items name each other only by their zero-based positions in the lists of one utterance.
#pragma once

namespace speech::tts {

// What an absent link reads as.
inline constexpr int kNoIndex = -1;

template <typename Item>
int OwnIndex(const Item& item) {
  return item.links().has_own_index() ? item.links().own_index() : kNoIndex;
}

template <typename Item>
int ParentIndex(const Item& item) {
  return item.links().has_parent() ? item.links().parent() : kNoIndex;
}

template <typename Item>
int FirstChildIndex(const Item& item) {
  return item.links().has_first_child() ? item.links().first_child() : kNoIndex;
}

template <typename Item>
int LastChildIndex(const Item& item) {
  return item.links().has_last_child() ? item.links().last_child() : kNoIndex;
}

// 0 unless both ends of the range are set.
template <typename Item>
int NumChildren(const Item& item) {
  const auto& links = item.links();
  if (!links.has_first_child() || !links.has_last_child()) return 0;
  return links.last_child() - links.first_child() + 1;
}

template <typename Item>
void SetParent(Item* item, int index) {
  item->mutable_links()->set_parent(index);
}

template <typename Item>
void SetFirstChild(Item* item, int index) {
  item->mutable_links()->set_first_child(index);
}

template <typename Item>
void SetLastChild(Item* item, int index) {
  item->mutable_links()->set_last_child(index);
}

// Whether a link leads to an item of the list.
template <typename List>
bool IsIndexOf(const List& list, int index) {
  return index >= 0 && index < list.size();
}

// Adds an item that has only its `own_index`.
template <typename List>
auto* AppendWithOwnIndex(List* list) {
  auto* item = list->Add();
  item->mutable_links()->set_own_index(list->size() - 1);
  return item;
}

}  // namespace speech::tts
