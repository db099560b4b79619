# The browser build, configured with emcmake in a tree of its own: the
# headless host built for node (compared with the native one by the tests) and
# the web page, whose data files come from the native build's game directory.
set(KESTRION_DATA_DIR "" CACHE PATH "The native build's game directory, whose data files the page preloads")
set(KESTRION_WEB_OUT ${CMAKE_BINARY_DIR}/web CACHE PATH "Where the page is written")

# The headless host under node, with the host's own files (NODERAWFS): the
# same command line and the same captures as the native binary.
add_executable(kestrion_node src/main.cpp src/host/start.cpp src/host/web/process_umask.cpp)
target_link_libraries(kestrion_node PRIVATE kprogram kpc khost_headless khost_noaudio)
target_compile_definitions(kestrion_node PRIVATE KESTRION_VERSION="${PROJECT_VERSION}")
target_link_options(kestrion_node PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  # This emscripten would fetch the .wasm through the fetch of newer node,
  # which takes no file paths: compiled synchronously from the file instead.
  -sWASM_ASYNC_COMPILATION=0)
set_target_properties(kestrion_node PROPERTIES OUTPUT_NAME kestrion RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node)
