# What the test suite runs, required when it is configured: a machine without
# one of these fails here, naming the Debian package to install, instead of
# building a suite that skips or drops the tests that need it.
# scripts/setup test installs every one of them.

function(tervane_require_program variable program package)
  find_program(${variable} ${program} PATHS /usr/sbin /usr/libexec /usr/lib/at-spi2-core)
  if(NOT ${variable})
    message(FATAL_ERROR
      "The tests need ${program}, from the Debian package ${package}: run "
      "scripts/setup test (scripts/test does so itself), or configure with "
      "-DTERVANE_TESTS=OFF to build without the tests.")
  endif()
endfunction()

foreach(tool
    "Xvfb;xvfb" "xdotool;xdotool" "import;imagemagick" "xprop;x11-utils" "xwininfo;x11-utils"
    "xauth;xauth" "dbus-daemon;dbus-daemon" "dbus-send;dbus-bin" "dbus-launch;dbus-x11"
    "at-spi-bus-launcher;at-spi2-core" "openbox;openbox" "kwin_x11;kwin-x11" "wmctrl;wmctrl"
    "weston;weston" "weston-screenshooter;weston" "setpriv;util-linux"
    "desktop-file-validate;desktop-file-utils" "appstreamcli;appstream" "man;man-db"
    "ser2net;ser2net" "socat;socat")
  list(GET tool 0 program)
  list(GET tool 1 package)
  string(MAKE_C_IDENTIFIER "TERVANE_TOOL_${program}" variable)
  string(TOUPPER ${variable} variable)
  tervane_require_program(${variable} ${program} ${package})
endforeach()

# KWin draws no frame without its Breeze decoration, and the window-manager
# tests measure that frame.
file(GLOB breeze_decoration /usr/lib/*/qt*/plugins/org.kde.kdecoration*/*breeze*.so)
if(NOT breeze_decoration)
  message(FATAL_ERROR "The tests need KWin's Breeze decoration, from the Debian package "
    "kwin-style-breeze: run scripts/setup test (scripts/test does so itself).")
endif()

# The C library's German texts: tst_assetgen asks for them (LANGUAGE=de, which
# Debian 12's glibc honours also in C.UTF-8) to show that the tool's messages
# do not follow the caller's language.
if(NOT EXISTS /usr/share/locale/de/LC_MESSAGES/libc.mo)
  message(FATAL_ERROR "The tests need the C library's translated messages, from the Debian "
    "package libc-l10n: run scripts/setup test (scripts/test does so itself).")
endif()
