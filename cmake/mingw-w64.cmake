# Cross-compiles for 64-bit Windows with the mingw-w64 tool chain of Debian
# (apt-get install g++-mingw-w64-x86-64-posix; wine and wine64 to run the
# tests). Use it when configuring a build directory of its own:
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The compilers are those of the posix thread model, which gives <thread>
# and <mutex>. Executables are linked statically (libgcc, libstdc++ and
# winpthread included), so that an .exe runs with no DLL beside it. ctest
# runs each test executable under wine through cmake/wine-run.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

# Libraries, headers and packages come from the target's tree only; the
# programs that run during the build (windres, strip) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static takes the static winpthread too; the two others say it for the
# compiler's own runtime even where a link line names a shared library.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The emulator for try_run, ctest and add_test(COMMAND target ...).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
