// The event that the hybrid stage tests speak: "the cat" between silences, ready for synthesis.
#pragma once

namespace speech::tts {

inline constexpr char kTheCatEvent[] = R"(
  event_type: TTS_EVENT_PRONUNCIATIONS_READY
  utterance {
    id: 42
    tokens { first_daughter: 0 last_daughter: 0 } tokens { first_daughter: 1 last_daughter: 1 }
    tokens { first_daughter: 2 last_daughter: 2 } tokens { first_daughter: 3 last_daughter: 3 }
    words { parent: 0 first_daughter: 0 last_daughter: 0 id: "sil" }
    words { parent: 1 first_daughter: 1 last_daughter: 1 id: "the" spelling: "the" }
    words { parent: 2 first_daughter: 2 last_daughter: 2 id: "cat" spelling: "cat" }
    words { parent: 3 first_daughter: 3 last_daughter: 3 id: "sil" }
    syllables { parent: 0 first_daughter: 0 last_daughter: 0 }
    syllables { parent: 1 first_daughter: 1 last_daughter: 2 stress: 0 }
    syllables { parent: 2 first_daughter: 3 last_daughter: 5 stress: 1 }
    syllables { parent: 3 first_daughter: 6 last_daughter: 6 }
    phonemes { parent: 0 name: "sil" } phonemes { parent: 1 name: "dh" }
    phonemes { parent: 1 name: "@" } phonemes { parent: 2 name: "k" }
    phonemes { parent: 2 name: "a" } phonemes { parent: 2 name: "t" }
    phonemes { parent: 3 name: "sil" }
  })";

}  // namespace speech::tts
