// What both fuzz targets do when the backend disagrees with the model or
// leaves something held: print what went wrong and the input that showed
// it, then abort, so that libFuzzer keeps the input as a crash.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "sim_control.h"
#include "utf_model.h"

namespace fuzz_report {

inline const char* g_target = "";
inline const uint8_t* g_input = nullptr;
inline size_t g_inputSize = 0;

// Called first for every input, with the target's name.
inline void BeginInput(const char* target, const uint8_t* data, size_t size) {
  g_target = target;
  g_input = data;
  g_inputSize = size;
}

[[noreturn]] inline void Mismatch(const std::string& what) {
  fprintf(stderr, "%s: %s\n", g_target, what.c_str());
  model::PrintBytes("input", std::string(g_input, g_input + g_inputSize));
  abort();
}

// After each input the stand-in must hold nothing and have seen no misuse.
inline void CheckCleanAudit() {
  std::string problems;
  if (!sim::AuditIsClean(sim::TakeAudit(), &problems)) {
    Mismatch("the stand-in's audit is not clean: " + problems);
  }
}

}  // namespace fuzz_report
