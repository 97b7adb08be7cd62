# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
# Test programs run under Wine: ctest starts them through CMAKE_CROSSCOMPILING_EMULATOR.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DORVANTA_CORE_ONLY=ON
# The whole program also needs the libraries of scripts/build-windows-sdk.sh:
#   ... -DORVANTA_WINDOWS_SDK=<the folder that script prints>   (scripts/build-windows.sh does this)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVANTA_MINGW_PREFIX x86_64-w64-mingw32)
# The posix flavour: std::thread and std::mutex need its winpthreads runtime.
set(CMAKE_C_COMPILER ${ORVANTA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVANTA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVANTA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVANTA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# try_compile projects read this file again: they need the SDK too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVANTA_WINDOWS_SDK)
if(ORVANTA_WINDOWS_SDK)
  # Qt, FFmpeg, curl, SDL2 and opus as DLLs, with the C++ runtime DLLs Qt's are built against:
  # the program uses the same runtime rather than a second, static copy.
  list(APPEND CMAKE_FIND_ROOT_PATH ${ORVANTA_WINDOWS_SDK})
  # moc, rcc and uic come from Debian's host Qt of the same version.
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
  set(ENV{PKG_CONFIG_LIBDIR} ${ORVANTA_WINDOWS_SDK}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
else()
  # One self-contained .exe: no libstdc++, libgcc or winpthread DLLs to ship or to find.
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# Debian installs the 64-bit loader as /usr/lib/wine/wine64 without a wrapper on PATH.
find_program(ORVANTA_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
if(ORVANTA_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANTA_WINE64})
endif()
