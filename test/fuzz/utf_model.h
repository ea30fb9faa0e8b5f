// The fuzz targets' reference model of UTF-8 and UTF-16 conversion, written
// apart from the stand-in's converter so that each checks the other.
//
// Decoding reads each sequence's length from its lead byte and gathers its
// bits into a code point; a prefix is kept only while some completion of it
// could still land in the range of scalar values that its length encodes.
// That range test alone rejects overlong forms, surrogates and values past
// U+10FFFF, and where it stops, the bytes taken so far are one maximal
// ill-formed subsequence, which becomes one U+FFFD.
#ifndef TEST_FUZZ_UTF_MODEL_H_
#define TEST_FUZZ_UTF_MODEL_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

namespace model {

constexpr char32_t kReplacement = 0xFFFD;

// The number of bytes of a sequence with this lead byte, or 0 when it cannot
// lead one (a continuation byte, or 0xF8 and above).
inline int SequenceLength(uint8_t lead) {
  if ((lead & 0x80) == 0x00) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

inline bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

inline bool Overlaps(char32_t lo, char32_t hi, char32_t first, char32_t last) {
  return lo <= last && first <= hi;
}

// Whether [lo, hi] meets the scalar values that a multi-byte sequence of
// `length` bytes may encode (three bytes: both sides of the surrogates).
inline bool InRangeOfLength(char32_t lo, char32_t hi, int length) {
  switch (length) {
    case 2:
      return Overlaps(lo, hi, 0x80, 0x7FF);
    case 3:
      return Overlaps(lo, hi, 0x800, 0xD7FF) ||
             Overlaps(lo, hi, 0xE000, 0xFFFF);
    case 4:
      return Overlaps(lo, hi, 0x10000, 0x10FFFF);
  }
  return false;
}

// Whether the first `taken` bytes of a `length`-byte sequence, whose bits so
// far are `bits`, can still be completed into a well-formed sequence.
inline bool CanComplete(char32_t bits, int taken, int length) {
  int missing = 6 * (length - taken);
  char32_t lo = bits << missing;
  char32_t hi = lo | ((char32_t{1} << missing) - 1);
  return InRangeOfLength(lo, hi, length);
}

// Decodes UTF-8 into code points, one U+FFFD per maximal ill-formed
// subsequence, and reports whether the text was well-formed.
inline std::u32string DecodeUtf8(const std::string& text,
                                 bool* wellFormed = nullptr) {
  std::u32string out;
  bool clean = true;
  size_t i = 0;
  while (i < text.size()) {
    uint8_t lead = static_cast<uint8_t>(text[i]);
    int length = SequenceLength(lead);
    if (length == 1) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // The lead's payload: the bits below its length marker.
    char32_t bits = lead & (0x7F >> length);
    int taken = 1;
    if (length == 0 || !CanComplete(bits, 1, length)) {
      out.push_back(kReplacement);
      clean = false;
      ++i;
      continue;
    }
    while (taken < length && i + taken < text.size()) {
      uint8_t next = static_cast<uint8_t>(text[i + taken]);
      if (!IsContinuation(next)) break;
      char32_t more = (bits << 6) | (next & 0x3F);
      if (!CanComplete(more, taken + 1, length)) break;
      bits = more;
      ++taken;
    }
    if (taken == length) {
      out.push_back(bits);
    } else {
      out.push_back(kReplacement);
      clean = false;
    }
    i += static_cast<size_t>(taken);
  }
  if (wellFormed != nullptr) *wellFormed = clean;
  return out;
}

// Decodes UTF-16 into code points: a high surrogate followed by a low one is
// one astral code point, every other surrogate becomes U+FFFD.
inline std::u32string DecodeUtf16(const std::u16string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    bool high = unit >= 0xD800 && unit < 0xDC00;
    bool low = unit >= 0xDC00 && unit < 0xE000;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      out.push_back(0x10000 + (((unit & 0x3FF) << 10) | (text[i + 1] & 0x3FF)));
      ++i;
    } else if (high || low) {
      out.push_back(kReplacement);
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

// Encodes code points, which must be scalar values, as UTF-8: the length
// first, then six bits per continuation byte from the lowest up.
inline std::string EncodeUtf8(const std::u32string& codePoints) {
  std::string out;
  for (char32_t cp : codePoints) {
    int length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (length == 1) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    char bytes[4];
    for (int k = length - 1; k > 0; --k) {
      bytes[k] = static_cast<char>(0x80 | (cp & 0x3F));
      cp >>= 6;
    }
    // The marker: `length` high bits set, then a zero.
    uint8_t marker = static_cast<uint8_t>(0xFF00 >> length);
    bytes[0] = static_cast<char>(marker | cp);
    out.append(bytes, static_cast<size_t>(length));
  }
  return out;
}

// Encodes code points, which must be scalar values, as UTF-16.
inline std::u16string EncodeUtf16(const std::u32string& codePoints) {
  std::u16string out;
  for (char32_t cp : codePoints) {
    if (cp >= 0x10000) {
      char32_t offset = cp - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (offset >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (offset & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// What a UTF-8 text reads as after UTF-8 -> UTF-16 -> UTF-8.
inline std::string Utf8AfterRoundTrip(const std::string& text) {
  return EncodeUtf8(DecodeUtf8(text));
}

// Hex dumps for the explanation printed before a mismatch aborts.
inline void PrintBytes(const char* label, const std::string& bytes) {
  fprintf(stderr, "  %s (%zu bytes):", label, bytes.size());
  for (char c : bytes) fprintf(stderr, " %02X", static_cast<uint8_t>(c));
  fprintf(stderr, "\n");
}

inline void PrintUnits(const char* label, const std::u16string& units) {
  fprintf(stderr, "  %s (%zu units):", label, units.size());
  for (char16_t u : units) fprintf(stderr, " %04X", static_cast<unsigned>(u));
  fprintf(stderr, "\n");
}

}  // namespace model

#endif  // TEST_FUZZ_UTF_MODEL_H_
