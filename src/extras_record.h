// The new fields of a call's options object as the backend takes them
// (DialogExtras), what it tells back about the user's choice
// (DialogDetails), and the copies of texts both point into: one record,
// owned by the call's job and freed with it.
#ifndef TESSALY_EXTRAS_RECORD_H_
#define TESSALY_EXTRAS_RECORD_H_

#include <napi.h>
#include <stddef.h>
#include <stdint.h>

#include "options.h"
#include "pkr.h"

// The blocks of the binding's heap that a record's texts and arrays are
// carved from, all freed with the record: the settings of a usual call fit
// in one block, instead of a block for each text and array.
struct ExtrasArena {
  struct Block;
  Block* newest;  // each block links to the one made before it
  char* free;     // the newest block's room left
  size_t room;
};

// Frees every block of the arena, leaving it empty.
void ReleaseArena(ExtrasArena* arena);

// `size` bytes of the arena, aligned for any of the record's entries; null
// with "Out of memory." raised when a block could not be allocated.
void* ArenaTake(Napi::Env env, ExtrasArena* arena, size_t size);

// A NUL-terminated UTF-8 copy of a string value in the arena, as CopyString
// makes it: cut at U+0000, the empty text (raised) for a value that cannot
// be read as a string, null (raised) when the arena cannot grow.
const char* ArenaCopyString(Napi::Env env, ExtrasArena* arena,
                            napi_value value);

struct ExtrasRecord {
  // rememberAs and every text and array of the choices are in the arena.
  DialogExtras extras;
  // filterIndex starts as PKR_NO_FILTER_INDEX; choiceValues (an array of
  // the arena, of extras.choiceCount entries, null when there are none)
  // starts as each choice's initial value.
  DialogDetails details;
  ExtrasArena arena;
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
