# The browser toolchain has no deflate library: the screenshot encoder gets
# the stored-block stand-in in src/host/web/zlib.
target_sources(khost_common PRIVATE ${CMAKE_SOURCE_DIR}/src/host/web/zlib/zlib.cpp)
target_include_directories(khost_common PUBLIC ${CMAKE_SOURCE_DIR}/src/host/web/zlib)
