# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu) and the arm64 libraries of a multiarch system
# (libmpfr-dev:arm64, found through its pkg-config file). The built
# programs run under qemu-user; the tests start them through
# CMAKE_CROSSCOMPILING_EMULATOR.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
# Static programs: the arm64 MPFR comes from the multiarch packages, whose C
# library need not be the cross toolchain's; a dynamically linked program
# would mix the cross loader with the multiarch C library under qemu (a
# forked child then never returns from fork). Every program, the tests
# included, is a static position-independent executable, as the program is
# natively (the top level says why); -static and -static-pie do not mix.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static-pie)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# pkg-config reads the arm64 .pc files of the multiarch packages, and only
# those (the machine's own would name the x86-64 libraries).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})
