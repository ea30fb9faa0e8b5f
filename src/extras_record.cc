#include "extras_record.h"

#include <new>

#include "binding_heap.h"

namespace {

void ReleaseChoice(const DialogChoice& choice) {
  BindingFree(choice.id);
  BindingFree(choice.label);
  for (uint32_t j = 0; j < choice.itemCount && choice.items != nullptr; ++j) {
    BindingFree(choice.items[j].id);
    BindingFree(choice.items[j].label);
  }
  BindingFree(choice.items);
}

void ReleaseExtras(ExtrasRecord* record) {
  ReleaseExtrasParts(record);
  BindingFree(record);
}

}  // namespace

ExtrasRecord EmptyExtras() {
  ExtrasRecord parts{};
  parts.extras.filterIndex = PKR_NO_FILTER_INDEX;
  parts.details.filterIndex = PKR_NO_FILTER_INDEX;
  return parts;
}

void ReleaseExtrasParts(ExtrasRecord* parts) {
  BindingFree(parts->extras.rememberAs);
  const DialogChoice* choices = parts->extras.choices;
  for (uint32_t i = 0; i < parts->extras.choiceCount && choices != nullptr;
       ++i) {
    ReleaseChoice(choices[i]);
  }
  BindingFree(choices);
  BindingFree(parts->details.choiceValues);
  *parts = EmptyExtras();
}

OptionsHandle<ExtrasRecord> KeepExtras(ExtrasRecord* parts) {
  void* block = BindingAlloc(sizeof(ExtrasRecord));
  if (block == nullptr) {
    ReleaseExtrasParts(parts);
    return {};
  }
  ExtrasRecord* record = new (block) ExtrasRecord(*parts);
  *parts = EmptyExtras();
  return OptionsHandle<ExtrasRecord>(record, ReleaseExtras);
}
