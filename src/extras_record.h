// The new fields of a call's options object as the backend takes them
// (DialogExtras), what it tells back about the user's choice
// (DialogDetails), and the copies of texts both point into: one record,
// owned by the call's job and freed with it.
#ifndef TESSALY_EXTRAS_RECORD_H_
#define TESSALY_EXTRAS_RECORD_H_

#include <stdint.h>

#include "options.h"
#include "pkr.h"

struct ExtrasRecord {
  // rememberAs and every text and array of the choices are blocks of the
  // binding's heap, owned by the record.
  DialogExtras extras;
  // filterIndex starts as PKR_NO_FILTER_INDEX; choiceValues (an owned
  // block of extras.choiceCount entries, null when there are none) starts
  // as each choice's initial value.
  DialogDetails details;
  // The call's filters; 0 for the folder functions, which have none.
  uint32_t filterCount;
  // Whether an accepted call fulfils with an object: `details: true`, or
  // choices given (then the object has them).
  bool objectForm;
  bool choicesGiven;
};

// A record with no flags, no name, no first filter, no choices, and
// details that tell nothing.
ExtrasRecord EmptyExtras();

// Frees what the record's fields own, leaving it empty; the record itself
// may live anywhere.
void ReleaseExtrasParts(ExtrasRecord* parts);

// The parts moved into a block of the binding's heap that the handle owns.
// Empty when the block could not be allocated: the parts are freed then.
OptionsHandle<ExtrasRecord> KeepExtras(ExtrasRecord* parts);

#endif  // TESSALY_EXTRAS_RECORD_H_
