# The Windows build: SDL2.dll beside the programs, and the tests, which run
# under wine.  Included by CMakeLists.txt when cross-building for Windows.

# SDL2.dll goes where the programs are, as it does in the package.
get_target_property(KESTRION_SDL2_DLL SDL2::SDL2 IMPORTED_LOCATION_RELEASE)
add_custom_target(windows_sdl2_dll ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KESTRION_SDL2_DLL} ${KESTRION_GAME_DIR}/SDL2.dll)

# --- tests under wine ----------------------------------------------------------
# The comparisons with the Linux build need its game folder
# (KESTRION_LINUX_GAME_DIR); the unit tests need GoogleTest's sources
# (Debian's googletest package) and Python 3.
set(KESTRION_LINUX_GAME_DIR "" CACHE PATH "The Linux build's game folder, which the Windows build is compared with")
set(KESTRION_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for Windows here")
enable_testing()
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_FOUND OR NOT EXISTS ${KESTRION_GTEST_SOURCE}/CMakeLists.txt OR NOT KESTRION_LINUX_GAME_DIR)
  message(NOTICE "The Windows build's tests are left out: they need Python 3, GoogleTest's sources and KESTRION_LINUX_GAME_DIR")
  file(WRITE ${CMAKE_BINARY_DIR}/tests-left-out "Python 3, GoogleTest's sources or the Linux build's game folder was missing\n")
  return()
endif()
file(REMOVE ${CMAKE_BINARY_DIR}/tests-left-out)

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KESTRION_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)

# A test file that reaches a POSIX-only facility (fork and wait, file modes,
# umask, symbolic links, signals, the loader, setenv): itself, or through a
# header of the tests that it includes, includes a POSIX header or calls
# one of the POSIX-only functions of the C library.
set(POSIX_ONLY_INCLUDE "#[ \t]*include[ \t]*<(unistd\\.h|sys/[a-z_]+\\.h|signal\\.h|csignal|fcntl\\.h|dlfcn\\.h|pwd\\.h|dirent\\.h)>")
set(POSIX_ONLY_CALL "[^a-z_.>](setenv|unsetenv|mkdtemp|mkstemp|fork|waitpid)[ \t]*\\(")
function(posix_only file depth result)
  file(READ ${file} text)
  if(text MATCHES "${POSIX_ONLY_INCLUDE}")
    set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    return()
  endif()
  if(text MATCHES "${POSIX_ONLY_CALL}")
    set(${result} "${CMAKE_MATCH_1}()" PARENT_SCOPE)
    return()
  endif()
  set(${result} "" PARENT_SCOPE)
  if(depth GREATER 4)
    return()
  endif()
  get_filename_component(folder ${file} DIRECTORY)
  string(REGEX MATCHALL "#[ \t]*include[ \t]*\"[^\"]+\"" includes "${text}")
  foreach(line ${includes})
    string(REGEX REPLACE ".*\"([^\"]+)\"" "\\1" name "${line}")
    get_filename_component(header ${folder}/${name} ABSOLUTE)
    if(EXISTS ${header} AND header MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
      math(EXPR deeper "${depth} + 1")
      posix_only(${header} ${deeper} why)
      if(why)
        get_filename_component(header_name ${header} NAME)
        set(${result} "${why} (through ${header_name})" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

# Each folder of unit tests is one program, of the files that build here;
# the rest are listed in windows-tests-left-out.txt with the reason.
set(left_out "")
file(GLOB TEST_DIRS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
foreach(dir ${TEST_DIRS})
  get_filename_component(name ${dir} NAME)
  if(NOT IS_DIRECTORY ${dir} OR name STREQUAL "e2e" OR name STREQUAL "windows")
    continue()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(kept "")
  foreach(src ${test_sources})
    posix_only(${src} 0 why)
    get_filename_component(src_name ${src} NAME)
    if(why)
      string(APPEND left_out "tests/${name}/${src_name}: ${why}\n")
    else()
      list(APPEND kept ${src})
    endif()
  endforeach()
  if(kept)
    add_executable(wtest_${name} ${kept})
    target_link_libraries(wtest_${name} PRIVATE kprogram kpc khost_common khost_headless mkdata_lib GTest::gtest GTest::gtest_main)
    if(name STREQUAL "sdl")
      target_link_libraries(wtest_${name} PRIVATE khost_sdl)
    else()
      target_link_libraries(wtest_${name} PRIVATE khost_noaudio)
    endif()
    target_compile_definitions(wtest_${name} PRIVATE
      KESTRION_GAME_DIR="${KESTRION_GAME_DIR}" KESTRION_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      KESTRION_VERSION="${PROJECT_VERSION}")
    add_dependencies(wtest_${name} kestrion ksnloops game_data windows_sdl2_dll)
    add_test(NAME windows_unit_${name} COMMAND wtest_${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/windows-tests-left-out.txt ${left_out})

# The platform layer's own tests on Windows: replacing, locking, binary
# files, devices, paths and folders.
file(GLOB WINDOWS_UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/unit/*.cpp)
add_executable(wtest_win32_platform ${WINDOWS_UNIT_SOURCES})
target_link_libraries(wtest_win32_platform PRIVATE kplatform GTest::gtest GTest::gtest_main)
add_test(NAME windows_unit_win32_platform COMMAND wtest_win32_platform WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# The Windows build under wine against the Linux build, one case a test.
foreach(case plays second_run user_folder drive_letter data package loops)
  add_test(NAME windows_same_${case}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/windows/same_output.py ${case}
                   ${KESTRION_LINUX_GAME_DIR} ${KESTRION_GAME_DIR})
endforeach()
# The per-user folder is the wine prefix's own, one for every test.
set_tests_properties(windows_same_user_folder PROPERTIES RESOURCE_LOCK wine_user_folder)
add_test(NAME windows_window_title
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/window_title.sh ${KESTRION_LINUX_GAME_DIR} ${KESTRION_GAME_DIR}
                 ${CMAKE_BINARY_DIR}/window-title.png ${CMAKE_BINARY_DIR}/wine-window)

# The end-to-end scripts of tests/e2e, with the Windows programs under wine:
# `kestrion` and `ksnloops` in the game folder are scripts that start the
# .exe files there.  Left out: the window's scripts (window_title.sh above
# is the window under wine), make install, and four that depend on what
# only POSIX has or on the program being a file of its own:
# host_capture_errors (/dev/full, a run as the user "nobody"),
# game_readonly_folder (a folder without write permission, played as the
# user "nobody", whom the wine prefix does not belong to),
# host_unsafe_input (devices, named pipes and loops of symbolic links, and
# the window's settings in $XDG_CONFIG_HOME) and game_no_logo (a copy of the
# program in a folder without data, where the copy of a script still starts
# the build's .exe, beside its data).
foreach(program kestrion ksnloops)
  file(WRITE ${KESTRION_GAME_DIR}/${program}
    "#!/bin/sh\n# ${program}.exe under wine, for the end-to-end scripts.\n"
    "exec env -u DISPLAY \"${CMAKE_SOURCE_DIR}/scripts/windows-wine.sh\" \"$(dirname \"$0\")/${program}.exe\" \"$@\"\n")
  file(CHMOD ${KESTRION_GAME_DIR}/${program} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
endforeach()
file(GLOB E2E_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
foreach(script ${E2E_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  if(name MATCHES "^host_sdl" OR name MATCHES "^(host_install|host_capture_errors|host_unsafe_input|game_no_logo|game_readonly_folder)$")
    continue()
  endif()
  add_test(NAME windows_e2e_${name} COMMAND bash ${script} ${KESTRION_GAME_DIR}/kestrion ${KESTRION_GAME_DIR}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endforeach()
