# The layers of the program, as the build sees them.
#
# rezerv_library(<folder> SOURCES <files...> [POSIX_SOURCES <files...>] [WIN32_SOURCES <files...>]
#                [LINK <targets...>])
#   One static library per source folder, rezerv_<folder>. It exports only its own folder's
#   headers: its include directory holds a single entry, <folder>, that leads to the folder, so a
#   target sees the headers of exactly the libraries it links, and it links them PRIVATE. An
#   include of a folder that a target does not link does not compile; the links follow the
#   layers (platform <- core <- config, backup, report <- program <- ui <- app).
#
# rezerv_tests(<folder> SOURCES <files...> [POSIX_SOURCES <files...>] [WIN32_SOURCES <files...>]
#              [LINK <targets...>])
#   The unit tests of one folder as one executable, <folder>_tests, registered with CTest. Tests
#   link rezerv_test_support, which brings every library below the windows.
#
# The include directories are symbolic links that CMake makes in the build folder at configure
# time; the cross-build for Windows runs CMake on Linux, so they work there too. A native build
# on Windows needs the right to make symbolic links (the developer mode, or the privilege
# SeCreateSymbolicLinkPrivilege given to the user) in its build folder.

# The SOURCES parsed into arg_ by the caller, with those of the system being built for.
macro(rezerv_sources_of_this_system out)
  set(${out} ${arg_SOURCES})
  if(WIN32)
    list(APPEND ${out} ${arg_WIN32_SOURCES})
  else()
    list(APPEND ${out} ${arg_POSIX_SOURCES})
  endif()
endmacro()

function(rezerv_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;POSIX_SOURCES;WIN32_SOURCES;LINK")
  set(target rezerv_${folder})
  set(include_root ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${include_root})
  if(NOT EXISTS ${include_root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${include_root}/${folder} SYMBOLIC)
  endif()
  rezerv_sources_of_this_system(sources)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${include_root})
  if(arg_LINK)
    target_link_libraries(${target} PRIVATE ${arg_LINK})
  endif()
endfunction()

function(rezerv_tests folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;POSIX_SOURCES;WIN32_SOURCES;LINK")
  if(REZERV_FUZZ)
    return()
  endif()
  rezerv_sources_of_this_system(sources)
  add_executable(${folder}_tests ${sources})
  target_link_libraries(${folder}_tests PRIVATE rezerv_test_support ${arg_LINK} GTest::gmock
                        GTest::gtest_main)
  gtest_discover_tests(${folder}_tests DISCOVERY_TIMEOUT 60)
endfunction()
