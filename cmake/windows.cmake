# The Windows build, cross-built with cmake/mingw-w64-x86_64.cmake: one windowless
# velitrum.exe that needs no DLL beyond Windows' own, its icon and version block, the
# installer, and the Windows programs that the Wine suites run (cmake/wine-tests.cmake).

enable_language(RC)
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00)  # Windows 10, where Edge runs
# The C++ runtime, libgcc and the thread library go into each executable.
add_link_options(-static $<$<CONFIG:Release>:-s>)  # and no symbols in a release

# Boost and RapidJSON are header only: the build reaches them through a folder that holds
# only links to them, never the build machine's whole include folder.
set(VELITRUM_HEADER_LINKS ${CMAKE_BINARY_DIR}/header-links)
file(MAKE_DIRECTORY ${VELITRUM_HEADER_LINKS})
foreach(lib boost rapidjson)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "/usr/include/${lib} is missing: run scripts/install-deps")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${VELITRUM_HEADER_LINKS}/${lib} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${VELITRUM_HEADER_LINKS})

# The build tools (the asset embedder, the icon writer, the art writer) run here, so they are built for the
# build machine by a project of their own.
include(ExternalProject)
set(VELITRUM_HOST_TOOLS ${CMAKE_BINARY_DIR}/host-tools)
set(host_tool_args -DCMAKE_BUILD_TYPE=Release)
if(CMAKE_CXX_COMPILER_LAUNCHER)
  list(APPEND host_tool_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
ExternalProject_Add(host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools
  BINARY_DIR ${VELITRUM_HOST_TOOLS}
  CMAKE_ARGS ${host_tool_args}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${VELITRUM_HOST_TOOLS}/embed_assets ${VELITRUM_HOST_TOOLS}/make_icon
    ${VELITRUM_HOST_TOOLS}/art_splice)
set(EMBED_ASSETS ${VELITRUM_HOST_TOOLS}/embed_assets)
set(MAKE_ICON ${VELITRUM_HOST_TOOLS}/make_icon)
set(ART_SPLICE ${VELITRUM_HOST_TOOLS}/art_splice)

find_program(RSVG_CONVERT rsvg-convert)
find_program(MAKENSIS makensis)
foreach(tool RSVG_CONVERT MAKENSIS)
  if(NOT ${tool})
    message(FATAL_ERROR "${tool} not found: run scripts/install-deps")
  endif()
endforeach()

# The program icon: the logo's SVG drawn at each size Windows asks for, each kept as a PNG.
set(VELITRUM_ICON ${CMAKE_BINARY_DIR}/icon/velitrum.ico)
set(icon_pngs "")
foreach(size 256 64 48 32 24 16)
  set(png ${CMAKE_BINARY_DIR}/icon/logo-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${png}
            ${CMAKE_SOURCE_DIR}/art/logo.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/art/logo.svg)
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_command(OUTPUT ${VELITRUM_ICON}
  COMMAND ${MAKE_ICON} ${VELITRUM_ICON} ${icon_pngs}
  DEPENDS ${icon_pngs} host_tools
  COMMENT "Writing the program icon")

# Gives an executable the icon, the version block and the manifest.
function(velitrum_resources target)
  set(VELITRUM_ICON_FILE ${VELITRUM_ICON})
  set(VELITRUM_MANIFEST_FILE ${CMAKE_SOURCE_DIR}/src/resources/velitrum.manifest)
  set(rc ${CMAKE_BINARY_DIR}/generated/velitrum.rc)
  configure_file(${CMAKE_SOURCE_DIR}/src/resources/velitrum.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${VELITRUM_ICON};${VELITRUM_MANIFEST_FILE}")
  target_sources(${target} PRIVATE ${rc} ${VELITRUM_ICON})
endfunction()

# Authenticode signing of what is delivered, when a certificate is given at build time
# (scripts/sign-windows: VELITRUM_SIGN_CERT, VELITRUM_SIGN_PASSWORD); without one, each
# file is left unsigned and the build says so.
set(VELITRUM_SIGN ${CMAKE_SOURCE_DIR}/scripts/sign-windows)
function(velitrum_signed target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${VELITRUM_SIGN} $<TARGET_FILE:${target}> VERBATIM)
endfunction()

# The installer of program (an executable target) at version, written to setup, made by
# the custom target named target.
function(velitrum_installer target version program setup)
  set(script ${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi)
  get_filename_component(setup_dir ${setup} DIRECTORY)
  add_custom_command(OUTPUT ${setup}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${setup_dir}
    COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8
            -DVERSION=${version} -DPROGRAM=$<TARGET_FILE:${program}>
            -DICON=${VELITRUM_ICON} -DOUTFILE=${setup} -DSIGN=${VELITRUM_SIGN} ${script}
    DEPENDS ${program} ${script} ${VELITRUM_ICON} ${VELITRUM_SIGN}
    COMMENT "Making the installer of ${version}")
  add_custom_target(${target} ALL DEPENDS ${setup})
endfunction()

# What the build machine's build needs beside the program: the installer, and the Windows
# programs of the Wine suites.
function(velitrum_windows_delivery)
  add_dependencies(velitrum_core host_tools)
  velitrum_signed(velitrum)
  velitrum_installer(installer ${PROJECT_VERSION} velitrum
    ${CMAKE_BINARY_DIR}/Velitrum-Setup-${PROJECT_VERSION}.exe)

  # A later version of the program and its installer, for the suite that updates to it.
  velitrum_site(velitrum_next_site "${APPS_URL}" "${SITE_URL}" 1.0.1)
  add_executable(velitrum-next WIN32 ${CMAKE_SOURCE_DIR}/src/main.cpp)
  target_link_libraries(velitrum-next PRIVATE velitrum_core velitrum_next_site)
  velitrum_resources(velitrum-next)
  velitrum_installer(next_installer 1.0.1 velitrum-next
    ${CMAKE_BINARY_DIR}/next/Velitrum-Setup-1.0.1.exe)

  # GoogleTest from Debian's sources, built for Windows.
  set(gtest_src /usr/src/googletest)
  if(NOT EXISTS ${gtest_src}/CMakeLists.txt)
    message(FATAL_ERROR "${gtest_src} is missing: run scripts/install-deps")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${gtest_src} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  file(GLOB platform_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine/*.cpp)
  list(FILTER platform_tests EXCLUDE REGEX "(stand_in|trust_ca)\\.cpp$")
  add_executable(platform_tests ${platform_tests})
  target_link_libraries(platform_tests PRIVATE velitrum_core velitrum_site GTest::gtest_main version)
  # A recording stand-in for the programs the platform layer starts.
  add_executable(stand_in ${CMAKE_SOURCE_DIR}/tests/wine/stand_in.cpp)
  # The program with the maker's site replaced by the tests' site on loopback port 47925,
  # and a helper that makes Windows trust that site's CA.
  velitrum_site(velitrum_test_site_addresses
    "https://localhost:47925/apps" "https://localhost:47925/")
  add_executable(velitrum-test-site WIN32 ${CMAKE_SOURCE_DIR}/src/main.cpp)
  target_link_libraries(velitrum-test-site PRIVATE velitrum_core velitrum_test_site_addresses)
  add_executable(trust_ca ${CMAKE_SOURCE_DIR}/tests/wine/trust_ca.cpp)
  target_link_options(trust_ca PRIVATE -municode)
  target_link_libraries(trust_ca PRIVATE crypt32)
endfunction()
