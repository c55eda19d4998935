# Cross-compiling for 64-bit ARM Linux with Debian's aarch64-linux-gnu toolchain, against the
# arm64 libraries of Debian's multiarch (/usr/lib/aarch64-linux-gnu). The test programs run
# under qemu-aarch64 with the loader and the C and C++ libraries of the cross toolchain
# (/usr/aarch64-linux-gnu/lib).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(HYCONV_AARCH64_TRIPLE aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${HYCONV_AARCH64_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${HYCONV_AARCH64_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${HYCONV_AARCH64_TRIPLE})

# Headers and libraries: the cross toolchain's own, then the multiarch ones (/usr/include is
# shared by every architecture; the libraries are under /usr/lib/aarch64-linux-gnu). Programs
# (cmake, nm) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${HYCONV_AARCH64_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu
    /usr/lib/x86_64-linux-gnu/cmake /usr/lib/x86_64-linux-gnu/cmake/GTest)

# The loader searches /lib/aarch64-linux-gnu before the toolchain's folder, and there finds the
# C library of the multiarch arm64 packages, which may be another build than its own: a loader
# and a C library of two builds hang at the first thread. The toolchain's folder comes first.
find_program(HYCONV_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HYCONV_QEMU_AARCH64} -L /usr/${HYCONV_AARCH64_TRIPLE}
    -E LD_LIBRARY_PATH=/usr/${HYCONV_AARCH64_TRIPLE}/lib)
