# Copies the game's data files from FROM to TO (emptied first): every regular
# file except the programs, hidden files and what a run writes.
cmake_policy(SET CMP0057 NEW)  # IN_LIST
file(REMOVE_RECURSE ${TO})
file(MAKE_DIRECTORY ${TO})
file(GLOB files LIST_DIRECTORIES false ${FROM}/*)
set(skip kestrion ksnloops kestrion.cfg kestrion.dat joystick.ksn debug.out kestrion.prn)
foreach(f ${files})
  get_filename_component(name ${f} NAME)
  if(name IN_LIST skip OR name MATCHES "^\\." OR name MATCHES "\\.tmp$")
    continue()
  endif()
  file(COPY ${f} DESTINATION ${TO})
endforeach()
