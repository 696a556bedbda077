// Runes, which are Unicode code points: UTF-8 coding, rune strings, character classes and case.
// These are C functions, and libvocalis exports them. Strings without a length end in a zero.
#pragma once

#include <cstdint>

using Rune = int32_t;

inline constexpr int kMaxRuneBytes = 4;
inline constexpr Rune kErrorRune = 0xFFFD;
inline constexpr Rune kMaxRune = 0x10FFFF;

extern "C" {

// Decodes one rune and returns its length. A bad sequence gives the error rune and the length 1.
// Surrogates are accepted; overlong forms are not.
int chartorune(Rune* rune, const char* bytes);

// Reads at most n bytes. A sequence that they cut short gives the error rune and the length 0.
int charntorune(Rune* rune, const char* bytes, int n);

// Decodes as charntorune does, and tells a real U+FFFD from an error.
int isvalidcharntorune(const char* bytes, int n, Rune* rune, int* consumed);

// Encodes one rune, or the error rune for a value that is none, and returns the length.
int runetochar(char* bytes, const Rune* rune);

// Encoded lengths in bytes: what runetochar writes. A negative value, which is no rune, counts the
// three bytes of the error rune that replaces it, not one byte as an ASCII character: a buffer
// sized by the count must hold what is then written into it.
int runelen(Rune rune);
int runenlen(const Rune* runes, int n);

// Whether n bytes are as many as the first of them calls for.
int fullrune(const char* bytes, int n);

// Lengths in runes. utfnlen stops at a zero byte and at a last, incomplete sequence.
int utflen(const char* text);
int utfnlen(const char* bytes, long n);

// The first or last occurrence, or null.
const char* utfrune(const char* text, Rune rune);
const char* utfrrune(const char* text, Rune rune);
const char* utfutf(const char* text, const char* substring);

// Copies into [destination, end) without cutting a sequence, and returns the address of the zero.
char* utfecpy(char* destination, char* end, const char* source);

// As the C library's functions of the same names without "rune".
long runestrlen(const Rune* text);
const Rune* runestrchr(const Rune* text, Rune rune);
const Rune* runestrrchr(const Rune* text, Rune rune);
const Rune* runestrstr(const Rune* text, const Rune* pattern);
int runestrcmp(const Rune* a, const Rune* b);
int runestrncmp(const Rune* a, const Rune* b, long n);
Rune* runestrcpy(Rune* destination, const Rune* source);
Rune* runestrncpy(Rune* destination, const Rune* source, long n);
Rune* runestrcat(Rune* destination, const Rune* source);
Rune* runestrncat(Rune* destination, const Rune* source, long n);
Rune* runestrdup(const Rune* text);

// Copies into [destination, end) and returns the address past the zero, or, when the source had to
// be cut, that of the zero in the last slot.
Rune* runestrecpy(Rune* destination, Rune* end, const Rune* source);

// The classes of Unicode 6.1: letters (general category L), decimal digits (Nd), white space,
// ideographs (those of the blocks of unified and compatibility ideographs, so not the ideographic
// closing mark, zero and Hangzhou numerals of the CJK symbols), and upper, lower and title case:
// the letters of that case (Lu, Ll, Lt) and the form in that case of any rune that has one, such as
// the circled capitals and the Roman numerals.
int isalpharune(Rune rune);
int isdigitrune(Rune rune);
int isspacerune(Rune rune);
int isideographicrune(Rune rune);
int isupperrune(Rune rune);
int islowerrune(Rune rune);
int istitlerune(Rune rune);

// The simple case mappings of Unicode 6.1. A rune without one maps to itself.
Rune toupperrune(Rune rune);
Rune tolowerrune(Rune rune);
Rune totitlerune(Rune rune);
}
