# tessaly-gtk-chooser, the GTK chooser program that the Linux module runs
# beside itself (pkr-ext/gtk-chooser/). Written in C: it needs no C++
# run-time library. GTK is reached at run time (chooser_gtk.c): only its
# headers are used here, so the program needs nothing at load time but the
# C library, as the module does.

pkg_check_modules(GTK3 REQUIRED gtk+-3.0)

set(TESSALY_CHOOSER_C_FLAGS -D_GNU_SOURCE)
if(NOT TESSALY_SANITIZE)
  # The C library's functions bound to their oldest versions, as in the
  # module.
  list(APPEND TESSALY_CHOOSER_C_FLAGS
       -include ${CMAKE_SOURCE_DIR}/pkr-ext/src/linux/pkr_linux_glibc.h)
endif()

# The request reader, pure, also linked into the module's unit tests.
add_library(gtk_chooser_request STATIC pkr-ext/gtk-chooser/chooser_request.c
            pkr-ext/gtk-chooser/chooser_name.c)
target_include_directories(gtk_chooser_request PUBLIC
  pkr-ext/gtk-chooser pkr-ext/src/gtk)
target_compile_options(gtk_chooser_request PRIVATE ${TESSALY_WARNINGS}
                       ${TESSALY_CHOOSER_C_FLAGS})
target_link_libraries(gtk_chooser_request PUBLIC pkr_utf8)
set_target_properties(gtk_chooser_request PROPERTIES C_STANDARD 11
                      C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)

add_executable(tessaly_gtk_chooser
  pkr-ext/gtk-chooser/chooser_main.c
  pkr-ext/gtk-chooser/chooser_answer.c
  pkr-ext/gtk-chooser/chooser_dialog.c
  pkr-ext/gtk-chooser/chooser_gtk.c
  pkr-ext/gtk-chooser/chooser_message.c
  pkr-ext/gtk-chooser/chooser_report.c)
set_target_properties(tessaly_gtk_chooser PROPERTIES
  OUTPUT_NAME tessaly-gtk-chooser
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_include_directories(tessaly_gtk_chooser SYSTEM PRIVATE
  ${GTK3_INCLUDE_DIRS})
target_compile_options(tessaly_gtk_chooser PRIVATE ${TESSALY_WARNINGS}
                       ${TESSALY_CHOOSER_C_FLAGS})
target_link_libraries(tessaly_gtk_chooser PRIVATE gtk_chooser_request)
target_link_options(tessaly_gtk_chooser PRIVATE -static-libgcc
                    -Wl,--as-needed)
# dlopen's library on C libraries before 2.34 (see pkr_linux_glibc.h).
target_link_options(tessaly_gtk_chooser PRIVATE
  -Wl,--push-state,--no-as-needed -l:libdl.so.2 -Wl,--pop-state)
if(NOT TESSALY_SANITIZE)
  # The start-up code's call of the C library, bound to its first version
  # (chooser_start.c).
  target_sources(tessaly_gtk_chooser PRIVATE
    pkr-ext/gtk-chooser/chooser_start.c)
  target_link_options(tessaly_gtk_chooser PRIVATE
    -Wl,--wrap=__libc_start_main)
endif()
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  target_link_options(tessaly_gtk_chooser PRIVATE -s)
endif()
