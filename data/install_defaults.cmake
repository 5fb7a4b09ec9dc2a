# Copies each default file of the home directory into it when the home directory holds no
# file of that name in any case: the user's own KRIL.EXT or KRIL.MNU is never replaced.
# Arguments: SOURCE_DIR, HOME_DIR, FILES (host names separated by commas).
string(REPLACE "," ";" FILES "${FILES}")
file(MAKE_DIRECTORY ${HOME_DIR})
file(GLOB present RELATIVE ${HOME_DIR} ${HOME_DIR}/*)
set(present_lower "")
foreach(name IN LISTS present)
  string(TOLOWER "${name}" lower)
  list(APPEND present_lower "${lower}")
endforeach()
foreach(name IN LISTS FILES)
  string(TOLOWER "${name}" lower)
  list(FIND present_lower "${lower}" found)
  if(found EQUAL -1)
    file(COPY ${SOURCE_DIR}/${name} DESTINATION ${HOME_DIR})
    message(STATUS "Installed the default ${name} into ${HOME_DIR}")
  endif()
endforeach()
