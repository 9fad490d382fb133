# Cross-builds for 64-bit Arm Linux with Debian's GNU cross compilers (g++-aarch64-linux-gnu);
# the tests run under qemu-user, with the target's C and C++ libraries from its folder.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(target_root /usr/aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${target_root})

# The patch's draw needs GL's headers, which are the same on every processor, but no GL library
# (its tests link a recorder of the calls). The build machine's are offered as a root of their
# own, since the rest of its /usr/include belongs to its own C library.
set(gl_headers_root "${CMAKE_BINARY_DIR}/gl-headers")
file(MAKE_DIRECTORY "${gl_headers_root}/include")
foreach(folder GL KHR)
  file(CREATE_LINK /usr/include/${folder} "${gl_headers_root}/include/${folder}" SYMBOLIC)
endforeach()

# Libraries, headers and packages come from these roots or from roots given on the command line
# (CMAKE_FIND_ROOT_PATH), never from the build machine's own.
list(APPEND CMAKE_FIND_ROOT_PATH ${target_root} "${gl_headers_root}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
