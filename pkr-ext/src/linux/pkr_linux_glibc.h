// Included first in every file of the Linux module (not in its sanitizer
// build): binds the C library functions whose current version is newer than
// their first one to that first version, so that the module loads on C
// libraries as old as the functions themselves. The old versions are the
// same functions (dlopen and friends, and pthread_create, pthread_join and
// pthread_condattr_setclock, moved from libdl and libpthread into libc in
// 2.34, pthread_sigmask in 2.32, and kept their old versions there; memcpy's
// 2.14 version only stopped tolerating overlapping copies, which the module
// never makes).
//
// With this, `objdump -T` of the module lists nothing newer than GLIBC_2.9
// (pipe2, for the pipes of the dialog programs). The module names libdl.so.2
// and libpthread.so.0 as needed, which provide dlopen and pthread_create on C
// libraries before 2.34 and are empty stand-ins after it.
#ifndef PKR_LINUX_GLIBC_H_
#define PKR_LINUX_GLIBC_H_

#if defined(__linux__) && defined(__x86_64__)
__asm__(".symver dlopen,dlopen@GLIBC_2.2.5");
__asm__(".symver dlsym,dlsym@GLIBC_2.2.5");
__asm__(".symver dlclose,dlclose@GLIBC_2.2.5");
__asm__(".symver dladdr,dladdr@GLIBC_2.2.5");
__asm__(".symver memcpy,memcpy@GLIBC_2.2.5");
__asm__(".symver pthread_create,pthread_create@GLIBC_2.2.5");
__asm__(".symver pthread_join,pthread_join@GLIBC_2.2.5");
__asm__(".symver pthread_sigmask,pthread_sigmask@GLIBC_2.2.5");
__asm__(
    ".symver pthread_condattr_setclock,pthread_condattr_setclock@GLIBC_2.3.3");
#endif

#endif  // PKR_LINUX_GLIBC_H_
