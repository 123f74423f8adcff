# Cross-build for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which has
# std::mutex and std::thread). The libraries for Windows (libsodium, libcurl, GoogleTest, Qt) come from
# the prefix that scripts/windows builds: build/windows/deps/prefix beside this file's folder (a
# link into the machine's cache of built dependencies), or the folder named by the environment
# variable REZERV_WINDOWS_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

if(DEFINED ENV{REZERV_WINDOWS_DEPS})
  set(rezerv_deps $ENV{REZERV_WINDOWS_DEPS})
else()
  get_filename_component(rezerv_deps ${CMAKE_CURRENT_LIST_DIR}/../build/windows/deps/prefix ABSOLUTE)
endif()

# Libraries, headers and packages only from the mingw-w64 sysroot and the built prefix; programs
# from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${rezerv_deps})
set(CMAKE_PREFIX_PATH ${rezerv_deps})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${rezerv_deps}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Executables and DLLs (Qt's) that need no DLL of the compiler beside them. Every one of them
# allocates through the C runtime's malloc (msvcrt.dll), so memory may pass between them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Qt for Windows is built with the build machine's own Qt tools (moc, rcc, uic of
# qt6-base-dev-tools, the same version).
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)

# Test discovery and tests run the built programs under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
