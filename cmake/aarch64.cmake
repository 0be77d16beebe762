# Cross-build for 64-bit ARM, the CPU of Android phones, with Debian's cross compiler and the
# :arm64 multiarch libraries (scripts/test-arm64.sh installs both).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# pkg-config must see only the arm64 .pc files (and the architecture-free ones).
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Programs built here run under qemu's user mode (binfmt_misc is not there to start them
# directly). No -L: with it a child spins for ever after fork(); without it qemu takes the
# multiarch libc through /lib/ld-linux-aarch64.so.1.
find_program(FPS_QEMU_AARCH64 qemu-aarch64 NO_CMAKE_FIND_ROOT_PATH)
if(FPS_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${FPS_QEMU_AARCH64}")
else()
  message(WARNING "qemu-aarch64 is not installed, so the arm64 tests cannot run here (listing "
                  "them fails the build): scripts/setup.sh arm64 installs it, or configure with "
                  "-DFPS_BUILD_TESTS=OFF")
endif()
