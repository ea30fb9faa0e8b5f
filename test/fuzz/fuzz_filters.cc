// Fuzzes how PKR_ShowOpenFile turns a filter list into the dialog's file
// types, selected type and default extension, against a plain model of what
// the user must see.
//
// Input: lines, each ended by '\n' or by the end of the input (an empty input
// has no lines); the first 8 lines are the filters, in order, and the rest is
// ignored. A line is `name|extensions`, split at its first '|'; a line
// without '|' is the extensions with an empty name. Each text is cut at its
// first NUL, as the C interface reads it. Texts may be ill-formed UTF-8: the
// model expects each maximal ill-formed subsequence to read back as U+FFFD.
//
// The simulated user cancels (no answer is scripted). After each input the
// stand-in's audit must show nothing held and no misuse.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "fuzz_report.h"
#include "pkr.h"
#include "sim_control.h"
#include "utf_model.h"

namespace {

using fuzz_report::CheckCleanAudit;
using fuzz_report::Mismatch;

constexpr size_t kMaxFilters = 8;

struct Filter {
  std::string name;
  std::string extensions;  // comma-separated, as FilterItem takes them
};

// The text between begin and end, up to its first NUL.
std::string TextToNul(const uint8_t* begin, const uint8_t* end) {
  std::string text;
  for (const uint8_t* p = begin; p < end && *p != 0; ++p) {
    text.push_back(static_cast<char>(*p));
  }
  return text;
}

std::vector<Filter> DecodeFilters(const uint8_t* data, size_t size) {
  std::vector<Filter> filters;
  const uint8_t* end = data + size;
  const uint8_t* line = data;
  while (line < end && filters.size() < kMaxFilters) {
    const uint8_t* lineEnd = line;
    while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
    const uint8_t* bar = line;
    while (bar < lineEnd && *bar != '|') ++bar;
    Filter filter;
    if (bar < lineEnd) {
      filter.name = TextToNul(line, bar);
      filter.extensions = TextToNul(bar + 1, lineEnd);
    } else {
      filter.extensions = TextToNul(line, lineEnd);
    }
    filters.push_back(filter);
    line = lineEnd + 1;  // past the '\n', or past the end, which ends the loop
  }
  return filters;
}

// --- The model --------------------------------------------------------------

// The pattern of one filter: "*." and then its extensions joined by ";*.".
std::string ExpectedPattern(const std::string& extensions) {
  std::string pattern = "*.";
  for (char c : model::Utf8AfterRoundTrip(extensions)) {
    if (c == ',') {
      pattern += ";*.";
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// The first extension: everything before the first comma.
std::string ExpectedDefaultExtension(const std::string& extensions) {
  std::string text = model::Utf8AfterRoundTrip(extensions);
  return text.substr(0, text.find(','));
}

std::vector<sim::FileType> ExpectedFileTypes(
    const std::vector<Filter>& filters) {
  std::vector<sim::FileType> types;
  for (const Filter& filter : filters) {
    types.push_back(sim::FileType{model::Utf8AfterRoundTrip(filter.name),
                                  ExpectedPattern(filter.extensions)});
  }
  types.push_back(sim::FileType{"All files", "*.*"});
  return types;
}

// --- The checks -------------------------------------------------------------

void PrintFileTypes(const char* label,
                    const std::vector<sim::FileType>& types) {
  fprintf(stderr, "  %s: %zu file types\n", label, types.size());
  for (const sim::FileType& type : types) {
    model::PrintBytes("name", type.name);
    model::PrintBytes("pattern", type.pattern);
  }
}

void CheckShown(const std::vector<Filter>& filters,
                const sim::ShownDialog& shown) {
  if (shown.kind != "open") Mismatch("the dialog is a " + shown.kind);

  std::vector<sim::FileType> expected = ExpectedFileTypes(filters);
  bool same = shown.fileTypes.size() == expected.size();
  for (size_t i = 0; same && i < expected.size(); ++i) {
    same = shown.fileTypes[i].name == expected[i].name &&
           shown.fileTypes[i].pattern == expected[i].pattern;
  }
  if (!same) {
    PrintFileTypes("expected", expected);
    PrintFileTypes("shown", shown.fileTypes);
    Mismatch("the file types differ from the model");
  }

  if (filters.empty()) {
    if (shown.fileTypeIndex != 0) Mismatch("a type is selected, no filters");
    if (shown.hasDefaultExtension) {
      Mismatch("a default extension is set without filters");
    }
    return;
  }
  if (shown.fileTypeIndex != 1) {
    Mismatch("the selected type is " + std::to_string(shown.fileTypeIndex) +
             ", not 1");
  }
  std::string extension = ExpectedDefaultExtension(filters[0].extensions);
  if (!shown.hasDefaultExtension || shown.defaultExtension != extension) {
    model::PrintBytes("expected", extension);
    model::PrintBytes("shown", shown.hasDefaultExtension
                                   ? shown.defaultExtension
                                   : std::string("<none>"));
    Mismatch("the default extension differs from the model");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_report::BeginInput("fuzz_filters", data, size);
  sim::Reset();

  std::vector<Filter> filters = DecodeFilters(data, size);
  std::vector<FilterItem> items;
  for (const Filter& filter : filters) {
    items.push_back(FilterItem{filter.name.c_str(), filter.extensions.c_str()});
  }
  OpenFileOptions options = {};
  options.filterList = items.empty() ? nullptr : items.data();
  options.filterCount = static_cast<uint32_t>(items.size());

  if (PKR_Init() != Chosen) Mismatch("PKR_Init failed");
  // A canary: a cancelled dialog leaves the out-value untouched.
  char canary = 0;
  char* path = &canary;
  DialogResult result = PKR_ShowOpenFile(&path, &options);
  PKR_Quit();
  if (result != Cancelled) {
    const char* error = PKR_GetError();
    Mismatch("PKR_ShowOpenFile gave " + std::to_string(result) + " (" +
             (error != nullptr ? error : "no message") + ")");
  }
  if (path != &canary) Mismatch("a cancelled dialog wrote the path");

  std::vector<sim::ShownDialog> shown = sim::ShownDialogs();
  if (shown.size() != 1) {
    Mismatch(std::to_string(shown.size()) + " dialogs shown, not 1");
  }
  CheckShown(filters, shown[0]);

  CheckCleanAudit();
  return 0;
}
