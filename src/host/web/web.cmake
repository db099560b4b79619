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
# it needs no minifier).
foreach(asset index.html kestrion-page.js kestrion-pad.js kestrion.css)
  add_custom_command(TARGET kestrion_web POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_PAGE_DIR}/${asset} ${KESTRION_WEB_OUT}/${asset})
endforeach()

# --- installable and offline ----------------------------------------------------
# The touch screen's page, the manifest and the icons the native build drew,
# then the service worker, whose cache is named after everything the page is
# made of (it is written again whenever any of it changes).
set(KESTRION_WEB_ICONS "" CACHE PATH "The native build's folder of the page's icons")
if(NOT KESTRION_WEB_ICONS)
  message(FATAL_ERROR "KESTRION_WEB_ICONS must name the native build's web-icons folder")
endif()
set(WEB_PAGE_FILES index.html kestrion.css kestrion-page.js kestrion-pad.js kestrion-touch.js kestrion-touch.css kestrion.webmanifest)
set(WEB_ICON_FILES kestrion-192.png kestrion-512.png)
set(WEB_OFFLINE_COPIES "")
foreach(f ${WEB_PAGE_FILES})
  list(APPEND WEB_OFFLINE_COPIES COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_PAGE_DIR}/${f} ${KESTRION_WEB_OUT}/${f})
  list(APPEND WEB_OFFLINE_DEPENDS ${WEB_PAGE_DIR}/${f})
endforeach()
foreach(f ${WEB_ICON_FILES})
  list(APPEND WEB_OFFLINE_COPIES COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KESTRION_WEB_ICONS}/${f} ${KESTRION_WEB_OUT}/${f})
  list(APPEND WEB_OFFLINE_DEPENDS ${KESTRION_WEB_ICONS}/${f})
endforeach()
set(WEB_CACHED ${WEB_PAGE_FILES} ${WEB_ICON_FILES} kestrion.js kestrion.wasm kestrion.data)
string(REPLACE ";" "\\;" WEB_CACHED_ARG "${WEB_CACHED}")
add_custom_command(
  OUTPUT ${KESTRION_WEB_OUT}/sw.js
  ${WEB_OFFLINE_COPIES}
  COMMAND ${CMAKE_COMMAND} -DDIR=${KESTRION_WEB_OUT} -DVERSION=${PROJECT_VERSION} "-DFILES=${WEB_CACHED_ARG}"
          -DTEMPLATE=${WEB_PAGE_DIR}/sw.js -DOUT=${KESTRION_WEB_OUT}/sw.js -P ${CMAKE_SOURCE_DIR}/src/host/web/offline_set.cmake
  DEPENDS kestrion_web ${WEB_OFFLINE_DEPENDS} ${WEB_PAGE_DIR}/sw.js ${CMAKE_SOURCE_DIR}/src/host/web/offline_set.cmake
  COMMENT "Writing the page's service worker")
add_custom_target(web_offline ALL DEPENDS ${KESTRION_WEB_OUT}/sw.js)
