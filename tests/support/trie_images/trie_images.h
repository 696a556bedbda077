// The trie images inside data files, for the fuzz targets of readers of such files. The trie
// library trusts what its images hold (see the README), so a target puts each image of its input
// back as a sample's image of the same length: what it fuzzes is all that this project reads
// around the tries.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// The images in the files by their length. An image starts with the trie library's header text
// and follows its length in 32 bits, as the dictionaries of the data files store it.
std::map<uint32_t, std::string> TrieImagesOf(const std::vector<std::string>& files);

// Puts back each image of `file` as the sample image of the same length. False, with the file
// partly restored, when an image has a length that no sample has or runs past the file.
bool WithSampleTrieImages(const std::map<uint32_t, std::string>& samples, std::string* file);

}  // namespace test_support
