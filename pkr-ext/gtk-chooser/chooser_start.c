/* The program's start through the C library's first __libc_start_main, so
 * that it runs on C libraries as old as the module's (the start-up code
 * that the compiler links in calls the version of 2.34, which older ones
 * lack). Linked with --wrap=__libc_start_main, outside the sanitizer build:
 * the start-up code's call comes here.
 *
 * Before 2.34 the C library runs the program's constructors only through
 * the `init` it is handed, which today's start-up code leaves null; so this
 * passes one of its own that runs them, as that start-up code used to. A C
 * library of 2.34 or later calls it in place of its own run. */
#if defined(__linux__) && defined(__x86_64__)

#include <stddef.h>

typedef int (*MainFunction)(int, char**, char**);

__asm__(".symver first_libc_start_main,__libc_start_main@GLIBC_2.2.5");
int first_libc_start_main(MainFunction main, int argc, char** argv,
                          MainFunction init, void (*fini)(void),
                          void (*rtld_fini)(void), void* stack_end);

typedef void (*InitFunction)(int, char**, char**);
extern InitFunction __init_array_start[] __attribute__((weak));
extern InitFunction __init_array_end[] __attribute__((weak));

static int run_constructors(int argc, char** argv, char** env) {
  size_t count = (size_t)(__init_array_end - __init_array_start);
  for (size_t i = 0; i < count; ++i) __init_array_start[i](argc, argv, env);
  return 0;
}

int __wrap___libc_start_main(MainFunction main, int argc, char** argv,
                             MainFunction init, void (*fini)(void),
                             void (*rtld_fini)(void), void* stack_end) {
  return first_libc_start_main(main, argc, argv,
                               init != NULL ? init : run_constructors, fini,
                               rtld_fini, stack_end);
}

#endif
