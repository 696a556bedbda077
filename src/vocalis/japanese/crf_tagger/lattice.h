// The label lattice of one sentence: a node for every position and label, and an edge for every
// pair of labels of adjacent positions.
#pragma once

#include <cstdint>
#include <vector>

namespace speech::crf_tagger {

struct Path;

struct Node {
  uint32_t x = 0;  // position
  uint16_t y = 0;  // label id
  double alpha = 0;
  double beta = 0;
  double cost = 0;
  double bestCost = 0;
  const Node* prev = nullptr;    // the Viterbi back-pointer
  const int* fvector = nullptr;  // feature ids, ending in -1
  std::vector<Path*> lpath;      // edges from the previous position
  std::vector<Path*> rpath;      // edges to the next position
};

struct Path {
  Node* rnode = nullptr;  // at position x
  Node* lnode = nullptr;  // at position x - 1
  const int* fvector = nullptr;
  double cost = 0;
};

}  // namespace speech::crf_tagger
