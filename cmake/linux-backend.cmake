# The Linux backend (the chain of providers: the desktop portal, our GTK
# chooser, zenity, kdialog), and how the Linux module is linked. libdbus is
# reached at run time (portal/pkr_portal_dbus.cpp): only its headers are used
# here.

find_package(PkgConfig REQUIRED)
pkg_check_modules(DBUS REQUIRED dbus-1)

add_library(pkr STATIC
  pkr-ext/src/linux/pkr_linux.cpp
  pkr-ext/src/linux/pkr_linux_chain.cpp
  pkr-ext/src/linux/pkr_linux_child.cpp
  pkr-ext/src/linux/pkr_linux_closer.cpp
  pkr-ext/src/linux/pkr_linux_environment.cpp
  pkr-ext/src/linux/pkr_linux_keeper.cpp
  pkr-ext/src/linux/pkr_linux_message.cpp
  pkr-ext/src/linux/pkr_linux_owner.cpp
  pkr-ext/src/linux/pkr_linux_paths.cpp
  pkr-ext/src/linux/pkr_linux_save_name.cpp
  pkr-ext/src/linux/pkr_linux_settings.cpp
  pkr-ext/src/linux/pkr_linux_text.cpp
  pkr-ext/src/portal/pkr_portal_backends.cpp
  pkr-ext/src/portal/pkr_portal_call.cpp
  pkr-ext/src/portal/pkr_portal_dbus.cpp
  pkr-ext/src/portal/pkr_portal_extras.cpp
  pkr-ext/src/portal/pkr_portal_names.cpp
  pkr-ext/src/portal/pkr_portal_request.cpp
  pkr-ext/src/portal/pkr_portal_response.cpp
  pkr-ext/src/portal/pkr_portal_uri.cpp
  pkr-ext/src/gtk/pkr_gtk_answer.cpp
  pkr-ext/src/gtk/pkr_gtk_message_exchange.cpp
  pkr-ext/src/gtk/pkr_gtk_message_provider.cpp
  pkr-ext/src/gtk/pkr_gtk_program.cpp
  pkr-ext/src/gtk/pkr_gtk_provider.cpp
  pkr-ext/src/gtk/pkr_gtk_request.cpp
  pkr-ext/src/cli/pkr_cli_answer.cpp
  pkr-ext/src/cli/pkr_cli_arguments.cpp
  pkr-ext/src/cli/pkr_cli_kdialog.cpp
  pkr-ext/src/cli/pkr_cli_message.cpp
  pkr-ext/src/cli/pkr_cli_message_arguments.cpp
  pkr-ext/src/cli/pkr_cli_run.cpp
  pkr-ext/src/cli/pkr_cli_zenity.cpp)
target_include_directories(pkr PUBLIC pkr-ext/src pkr-ext/src/linux
                           pkr-ext/src/portal pkr-ext/src/gtk pkr-ext/src/cli)
target_include_directories(pkr SYSTEM PUBLIC ${DBUS_INCLUDE_DIRS})
target_compile_options(pkr PRIVATE ${TESSALY_WARNINGS})
find_package(Threads REQUIRED)
target_link_libraries(pkr PUBLIC Threads::Threads pkr_utf8)

# Everything of the module is built without C++ exceptions, which it never
# uses, and with the C++ library's own checks (which also keep std::string's
# code out of the static library); pkr_linux_glibc.h binds C library
# functions to their oldest versions. Both keep the module's needs of the C
# library as old as they can be (see the header).
set(TESSALY_LINUX_CXX_FLAGS -fno-exceptions -D_GLIBCXX_ASSERTIONS)
if(NOT TESSALY_SANITIZE)
  list(APPEND TESSALY_LINUX_CXX_FLAGS
       -include ${CMAKE_SOURCE_DIR}/pkr-ext/src/linux/pkr_linux_glibc.h)
endif()
target_compile_options(pkr PRIVATE ${TESSALY_LINUX_CXX_FLAGS})
if(NOT TESSALY_SANITIZE)
  target_compile_options(pkr_utf8 PRIVATE
    -include ${CMAKE_SOURCE_DIR}/pkr-ext/src/linux/pkr_linux_glibc.h)
endif()

# The module's exports are the two Node-API entry points alone. Outside the
# sanitizer build the C++ runtime goes into the module with its symbols
# hidden, so that it needs no GCC runtime of the machine's.
function(tessaly_linux_module target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_sources(${target} PRIVATE pkr-ext/src/linux/pkr_linux_cxxrt.cpp)
  target_compile_options(${target} PRIVATE ${TESSALY_LINUX_CXX_FLAGS})
  set(exports ${CMAKE_SOURCE_DIR}/pkr-ext/src/linux/pkr_linux_exports.map)
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${exports} -Wl,--exclude-libs,ALL
    -Wl,--as-needed)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports})
  if(NOT TESSALY_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  # dlopen's and pthread_create's libraries on C libraries before 2.34 (see
  # pkr_linux_glibc.h).
  target_link_options(${target} PRIVATE
    -Wl,--push-state,--no-as-needed -l:libdl.so.2 -l:libpthread.so.0
    -Wl,--pop-state)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_link_options(${target} PRIVATE -s)
  endif()
endfunction()
