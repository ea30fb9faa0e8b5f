#!/usr/bin/env bash
# Installs the Debian packages the whole project needs (builds, unit tests,
# sanitizers, the Windows cross build and the Wine end-to-end level).
# Idempotent: does nothing when every package is already installed.
set -euo pipefail

packages=(
  # sim and windows builds, backend unit tests, sanitizers
  cmake ninja-build g++ googletest libgtest-dev
  clang libclang-rt-14-dev valgrind
  mingw-w64 g++-mingw-w64-x86-64
  # end-to-end level: Wine, a virtual X display, user-like driving,
  # xmodmap for non-ASCII typing, ImageMagick's `import` for screenshots
  wine64 wine xvfb xdotool x11-xserver-utils imagemagick
  # the Linux module: libdbus's headers (the module loads the library at run
  # time), a private session bus, the real desktop portal with its GTK
  # backend and its interface files, and what the benchmarks compare with
  pkg-config libdbus-1-dev dbus xdg-desktop-portal xdg-desktop-portal-gtk
  xdg-desktop-portal-dev fuse3 zenity libgtk-3-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-system: all ${#packages[@]} packages already installed"
  exit 0
fi

# sudo only when not root; `env` carries DEBIAN_FRONTEND through sudo.
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "setup-system: installing ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}"
