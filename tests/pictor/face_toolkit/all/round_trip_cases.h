// What a library says about its classes to the test that covers them all. Most classes need
// nothing; for the others, <prefix>_cases.cc defines objects of these types:
//
//   const RoundTripSample kDetector("vpf_SatDetector 1.06\npatch width = 24 ...");
//   const RoundTripException kCamera("eim_Camera", "stores nothing and cannot be read");
#pragma once

#include <map>
#include <string>

namespace pictor {

struct RoundTripCases {
  static RoundTripCases& Get() {
    static RoundTripCases cases;
    return cases;
  }

  std::map<std::string, std::string> samples;     // texts by class name
  std::map<std::string, std::string> exceptions;  // reasons by class name
};

// The text to start from, for a class whose default object is not readable or has too little in it.
struct RoundTripSample {
  explicit RoundTripSample(const std::string& text) {
    RoundTripCases::Get().samples[text.substr(0, text.find_first_of(" \n"))] = text;
  }
};

// A class that by design does not come back as it was written or cloned.
struct RoundTripException {
  RoundTripException(const char* className, const char* reason) {
    RoundTripCases::Get().exceptions[className] = reason;
  }
};

}  // namespace pictor
