// Where the binding's own blocks come from: its text copies, filter lists
// and option records. The run-time library's heap in the product; in the sim
// build the stand-in's tracked heap, so that tests can see every record
// released exactly once and make an allocation fail.
#ifndef TESSALY_BINDING_HEAP_H_
#define TESSALY_BINDING_HEAP_H_

#include <stddef.h>

#ifdef TESSALY_SIM
#include "sim_control.h"
inline void* BindingAlloc(size_t size) { return sim::BindingHeapAlloc(size); }
inline void BindingFree(const void* block) {
  sim::BindingHeapFree(const_cast<void*>(block));
}
#else
#include <stdlib.h>
inline void* BindingAlloc(size_t size) { return malloc(size); }
inline void BindingFree(const void* block) { free(const_cast<void*>(block)); }
#endif

#endif  // TESSALY_BINDING_HEAP_H_
