// Reading the `choices` field of the options object: the check boxes and
// drop-down lists that the dialog shows beside its own controls.
#ifndef TESSALY_CHOICE_OPTIONS_H_
#define TESSALY_CHOICE_OPTIONS_H_

#include <napi.h>

#include "extras_record.h"
#include "pkr.h"

// At most this many choices per dialog, and values per list: the Shell's
// custom controls share one dialog's layout; these keep every backend's
// dialog usable.
inline constexpr uint32_t kMaxChoices = 16;
inline constexpr uint32_t kMaxChoiceValues = 64;

// Reads `options.choices` into `extras` (choices, choiceCount: copies of
// every id and label) and `details` (choiceValues: each choice's initial
// value), all of them in `arena`. True when the field is given. Each entry
// is read and checked in turn (id, label, values with each value's id and
// label, value) and reading stops at the first wrong one, with Node's error
// for it naming its path (`options.choices[2].values[0].id`). What was
// copied before an error stays in the arena, for its owner to free.
bool ReadChoices(Napi::Object options, ExtrasArena* arena, DialogExtras* extras,
                 DialogDetails* details);

#endif  // TESSALY_CHOICE_OPTIONS_H_
