// The owner window as each Linux provider can name it: an X11 window id
// (kind 1, or kind 2's "x11:HEX"), or a Wayland handle exported by the
// window's program (kind 2's "wayland:HANDLE"), which only the portal and
// GTK's exported-parent call take.
#ifndef PKR_LINUX_OWNER_H_
#define PKR_LINUX_OWNER_H_

#include <stdint.h>

#include "pkr.h"

// The owner's X11 window id; 0 when it names none: no owner, a Wayland
// handle, or an id of 0 or past the 32 bits of every X11 id.
uint32_t PKRi_OwnerX11Window(WindowHandle owner);

// The HANDLE of a "wayland:HANDLE" owner, or null for every other owner.
const char* PKRi_OwnerWaylandHandle(WindowHandle owner);

#endif  // PKR_LINUX_OWNER_H_
