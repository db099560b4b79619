# Writes the page's service worker, OUT, from TEMPLATE: the cache's name is
# the build's version and a hash of every file of the page (FILES, separated
# by ";" and found in DIR), so that a new build is a new set; and the list
# of the files it keeps, as relative addresses, the page's folder first.
set(digest "")
foreach(f ${FILES})
  if(NOT EXISTS ${DIR}/${f})
    message(FATAL_ERROR "the page has no ${f}")
  endif()
  file(SHA256 ${DIR}/${f} h)
  string(APPEND digest "${f} ${h}\n")
endforeach()
string(SHA256 all "${digest}")
string(SUBSTRING ${all} 0 12 short)
set(KESTRION_CACHE "kestrion-${VERSION}-${short}")
set(KESTRION_FILES "[\"./\"")
foreach(f ${FILES})
  string(APPEND KESTRION_FILES ", \"${f}\"")
endforeach()
string(APPEND KESTRION_FILES "]")
configure_file(${TEMPLATE} ${OUT} @ONLY)
