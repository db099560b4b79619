# The browser build, configured with emcmake in a tree of its own: the
# headless host built for node (compared with the native one by the tests) and
# the web page, whose data files come from the native build's game directory.
set(KESTRION_DATA_DIR "" CACHE PATH "The native build's game directory, whose data files the page preloads")
set(KESTRION_WEB_OUT ${CMAKE_BINARY_DIR}/web CACHE PATH "Where the page is written")

# The headless host under node, with the host's own files (NODERAWFS): the
# same command line and the same captures as the native binary.
add_executable(kestrion_node src/main.cpp src/host/start.cpp src/host/web/process_umask.cpp)
target_link_libraries(kestrion_node PRIVATE kprogram kpc kplatform khost_common khost_headless khost_noaudio)
target_compile_definitions(kestrion_node PRIVATE KESTRION_VERSION="${PROJECT_VERSION}")
target_link_options(kestrion_node PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  # This emscripten would fetch the .wasm through the fetch of newer node,
  # which takes no file paths: compiled synchronously from the file instead.
  -sWASM_ASYNC_COMPILATION=0)
set_target_properties(kestrion_node PROPERTIES OUTPUT_NAME kestrion RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node)

# --- the web page -------------------------------------------------------------
# The game's data files, copied from the native build's game directory
# without its programs and without the files a run writes; they are
# preloaded into the page's /game.
if(NOT KESTRION_DATA_DIR)
  message(FATAL_ERROR "KESTRION_DATA_DIR must name the native build's game directory")
endif()
set(WEB_DATA_DIR ${CMAKE_BINARY_DIR}/game-data)
set(WEB_DATA_STAMP ${CMAKE_BINARY_DIR}/game-data.stamp)
add_custom_command(
  OUTPUT ${WEB_DATA_STAMP}
  COMMAND ${CMAKE_COMMAND} -DFROM=${KESTRION_DATA_DIR} -DTO=${WEB_DATA_DIR} -P ${CMAKE_SOURCE_DIR}/src/host/web/stage_data.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${WEB_DATA_STAMP}
  DEPENDS ${KESTRION_DATA_DIR}/.data-stamp ${CMAKE_SOURCE_DIR}/src/host/web/stage_data.cmake
  COMMENT "Staging the game's data files for the page")
add_custom_target(web_data DEPENDS ${WEB_DATA_STAMP})

file(GLOB WEB_HOST_SOURCES CONFIGURE_DEPENDS src/host/web/*.cpp)
list(FILTER WEB_HOST_SOURCES EXCLUDE REGEX ".*/process_umask\\.cpp$")
add_executable(kestrion_web src/main.cpp src/host/start.cpp src/host/web/process_umask.cpp ${WEB_HOST_SOURCES})
target_link_libraries(kestrion_web PRIVATE kprogram kpc kplatform khost_common khost_headless)
target_compile_definitions(kestrion_web PRIVATE KESTRION_VERSION="${PROJECT_VERSION}" KESTRION_HAVE_WEB=1)
add_dependencies(kestrion_web web_data)
set(WEB_PAGE_DIR ${CMAKE_SOURCE_DIR}/web)
target_link_options(kestrion_web PRIVATE
  # The program's loop stays as it is: the host's sleeps return to the page.
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  # The program's exit handlers (which save the settings) run at its exit.
  -sEXIT_RUNTIME=1
  # The program's frames are counted for the page's tests as they are paced.
  -Wl,--wrap=_Z10frame_pacev
  # The program's exit stops the host's sleeps first (web_host.cpp).
  -Wl,--wrap=exit
  --pre-js ${WEB_PAGE_DIR}/kestrion-files.js
  --preload-file ${WEB_DATA_DIR}@/game)
set_target_properties(kestrion_web PROPERTIES OUTPUT_NAME kestrion RUNTIME_OUTPUT_DIRECTORY ${KESTRION_WEB_OUT}
  LINK_DEPENDS "${WEB_DATA_STAMP};${WEB_PAGE_DIR}/kestrion-files.js")
# The page itself (emscripten's own page is not used: this one is ours, and
# it needs no minifier), copied again whenever one of its files changes.
set(WEB_PAGE_FILES)
foreach(asset index.html kestrion-page.js kestrion.css)
  add_custom_command(OUTPUT ${KESTRION_WEB_OUT}/${asset}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRION_WEB_OUT}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_PAGE_DIR}/${asset} ${KESTRION_WEB_OUT}/${asset}
    DEPENDS ${WEB_PAGE_DIR}/${asset})
  list(APPEND WEB_PAGE_FILES ${KESTRION_WEB_OUT}/${asset})
endforeach()
add_custom_target(web_page ALL DEPENDS ${WEB_PAGE_FILES})
