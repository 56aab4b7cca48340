# The Windows program, cross-built beside the build machine's own into windows/ of this
# build tree (the same as `make windows`, which builds into build-windows/), and its
# suites, tests/wine/*.test.js, run under Wine by CTest like the other Node suites.
option(VELITRUM_WINDOWS "Cross-build the Windows program and test it under Wine" ON)
if(NOT VELITRUM_WINDOWS)
  return()
endif()
foreach(tool x86_64-w64-mingw32-g++-posix wine wineboot wineserver makensis rsvg-convert)
  string(MAKE_C_IDENTIFIER "HAVE_${tool}" var)
  find_program(${var} ${tool})
  if(NOT ${var})
    message(FATAL_ERROR "${tool} not found for the Windows build and its Wine suites: run "
      "scripts/install-deps, or configure with -DVELITRUM_WINDOWS=OFF")
  endif()
endforeach()

include(ExternalProject)
set(VELITRUM_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
set(windows_args -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
  -DVELITRUM_APPS_URL=${VELITRUM_APPS_URL} -DVELITRUM_SITE_URL=${VELITRUM_SITE_URL}
  -DVELITRUM_WERROR=${VELITRUM_WERROR})
if(CMAKE_CXX_COMPILER_LAUNCHER)
  list(APPEND windows_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
ExternalProject_Add(windows
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${VELITRUM_WINDOWS_DIR}
  CMAKE_ARGS ${windows_args}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
