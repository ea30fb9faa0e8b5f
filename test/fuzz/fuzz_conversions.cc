// Fuzzes the backend's text copies, PKRi_Utf8ToWide and PKRi_WideToUtf8,
// against the reference model in utf_model.h.
//
// One input is read three ways:
//  - as UTF-8 bytes up to the first NUL: the UTF-16 copy must be the model's
//    decoding, and its UTF-8 copy the model's round trip;
//  - as little-endian UTF-16 units up to the first 0 (an odd last byte is
//    dropped): the UTF-8 copy must be the model's encoding;
//  - as scalar values, three bytes each, written as well-formed UTF-8 by the
//    model: that text must survive UTF-8 -> UTF-16 -> UTF-8 unchanged.
// Every copy is freed with PKRi_Free, and the stand-in's audit must show no
// block left and no misuse after each input.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "fuzz_report.h"
#include "pkr.h"
#include "pkr_win_internal.h"
#include "sim_control.h"
#include "utf_model.h"

namespace {

using fuzz_report::CheckCleanAudit;
using fuzz_report::Mismatch;

std::u16string ToWide(const std::string& text) {
  WCHAR* copy = nullptr;
  if (PKRi_Utf8ToWide(text.c_str(), &copy) != Chosen || copy == nullptr) {
    Mismatch("PKRi_Utf8ToWide did not give a copy");
  }
  std::u16string result(copy);
  PKRi_Free(copy);
  return result;
}

std::string ToUtf8(const std::u16string& text) {
  char* copy = nullptr;
  if (PKRi_WideToUtf8(text.c_str(), &copy) != Chosen || copy == nullptr) {
    Mismatch("PKRi_WideToUtf8 did not give a copy");
  }
  std::string result(copy);
  PKRi_Free(copy);
  return result;
}

void CheckUtf8ToWide(const std::string& bytes) {
  std::u16string expected = model::EncodeUtf16(model::DecodeUtf8(bytes));
  std::u16string actual = ToWide(bytes);
  if (actual != expected) {
    model::PrintBytes("UTF-8", bytes);
    model::PrintUnits("expected", expected);
    model::PrintUnits("actual", actual);
    Mismatch("UTF-8 -> UTF-16 differs from the model");
  }
  std::string back = ToUtf8(actual);
  std::string expectedBack = model::Utf8AfterRoundTrip(bytes);
  if (back != expectedBack) {
    model::PrintBytes("UTF-8", bytes);
    model::PrintBytes("expected", expectedBack);
    model::PrintBytes("actual", back);
    Mismatch("UTF-8 -> UTF-16 -> UTF-8 differs from the model");
  }
  bool wellFormed = false;
  model::DecodeUtf8(bytes, &wellFormed);
  if (wellFormed && back != bytes) {
    model::PrintBytes("UTF-8", bytes);
    model::PrintBytes("actual", back);
    Mismatch("well-formed UTF-8 changed on the round trip");
  }
}

void CheckWideToUtf8(const std::u16string& units) {
  std::string expected = model::EncodeUtf8(model::DecodeUtf16(units));
  std::string actual = ToUtf8(units);
  if (actual != expected) {
    model::PrintUnits("UTF-16", units);
    model::PrintBytes("expected", expected);
    model::PrintBytes("actual", actual);
    Mismatch("UTF-16 -> UTF-8 differs from the model");
  }
}

void CheckRoundTrip(const std::string& wellFormed) {
  std::string back = ToUtf8(ToWide(wellFormed));
  if (back != wellFormed) {
    model::PrintBytes("UTF-8", wellFormed);
    model::PrintBytes("actual", back);
    Mismatch("well-formed UTF-8 changed on the round trip");
  }
}

// The input's bytes up to the first NUL.
std::string BytesToNul(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size && data[i] != 0; ++i) {
    text.push_back(static_cast<char>(data[i]));
  }
  return text;
}

// The input's little-endian units up to the first 0.
std::u16string UnitsToZero(const uint8_t* data, size_t size) {
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return units;
}

// Every three bytes name a scalar value: 21 bits taken modulo the code space,
// with surrogates moved up past them and 0 (the terminator) made 1.
std::string WellFormedText(const uint8_t* data, size_t size) {
  std::u32string codePoints;
  for (size_t i = 0; i + 2 < size; i += 3) {
    char32_t bits = static_cast<char32_t>(data[i]) << 16 |
                    static_cast<char32_t>(data[i + 1]) << 8 | data[i + 2];
    char32_t value = bits % 0x110000;
    if (value >= 0xD800 && value < 0xE000) value += 0x800;
    if (value == 0) value = 1;
    codePoints.push_back(value);
  }
  return model::EncodeUtf8(codePoints);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_report::BeginInput("fuzz_conversions", data, size);
  sim::Reset();
  CheckUtf8ToWide(BytesToNul(data, size));
  CheckWideToUtf8(UnitsToZero(data, size));
  CheckRoundTrip(WellFormedText(data, size));
  CheckCleanAudit();
  return 0;
}
