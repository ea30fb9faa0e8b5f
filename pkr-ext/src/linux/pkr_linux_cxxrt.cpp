// The few pieces of the C++ run-time library that the Linux module needs,
// defined here so that the static library's versions, which pull in its
// whole exception machinery (and with it newer C library symbols), stay
// out of the module.
//
// The module is built without exceptions: nothing in it throws or catches.
// Where the library would throw (out of memory in a throwing `new`, a
// length error in a string), the process could only end, and here it does
// so at once. The binding allocates with `new (std::nothrow)` where running
// out of memory must fail a call instead.

#include <stdio.h>
#include <stdlib.h>

#include <new>

namespace {

[[noreturn]] void Fatal(const char* what) {
  fprintf(stderr, "tessaly: %s\n", what);
  abort();
}

void* Allocate(size_t size) { return malloc(size != 0 ? size : 1); }

}  // namespace

void* operator new(size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) Fatal("out of memory");
  return block;
}

void* operator new[](size_t size) { return operator new(size); }

void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}

void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept {
  free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  free(block);
}

extern "C" [[noreturn]] void __cxa_throw_bad_array_new_length() {
  Fatal("array too large");
}

extern "C" [[noreturn]] void __cxa_pure_virtual() {
  Fatal("pure virtual function called");
}

namespace std {

[[noreturn]] void __throw_bad_alloc() { Fatal("out of memory"); }
[[noreturn]] void __throw_bad_array_new_length() { Fatal("array too large"); }
[[noreturn]] void __throw_length_error(const char* what) { Fatal(what); }
[[noreturn]] void __throw_logic_error(const char* what) { Fatal(what); }
[[noreturn]] void __throw_out_of_range(const char* what) { Fatal(what); }
[[noreturn]] void __throw_out_of_range_fmt(const char* what, ...) {
  Fatal(what);
}
[[noreturn]] void __throw_invalid_argument(const char* what) { Fatal(what); }
[[noreturn]] void __throw_system_error(int) { Fatal("system error"); }

}  // namespace std
