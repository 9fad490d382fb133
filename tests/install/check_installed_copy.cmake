# Checks an installed copy of the program as scripts/check-release finds it: every relative link
# of the notes under NOTES resolves there (COMPRESSED=ON where notes may be compressed, as in the
# Debian package); and, given PROGRAM, that its banner, run on DISPLAY, names README. WORK_DIR
# takes the program's output.
#   cmake -DNOTES=<folder> [-DCOMPRESSED=ON] [-DPROGRAM=<file> -DREADME=<file> -DDISPLAY=<name>
#         -DWORK_DIR=<folder>] -P check_installed_copy.cmake

cmake_policy(VERSION 3.19)
include(${CMAKE_CURRENT_LIST_DIR}/notes.cmake)
check_document_links(${NOTES} "${COMPRESSED}" links)
message("every one of the ${links} relative links of the notes under ${NOTES} resolves")
if(PROGRAM)
  banner_place(place "${DISPLAY}" ${PROGRAM})
  if(NOT place STREQUAL README)
    message(FATAL_ERROR "${PROGRAM} says 'More info at ${place}', not ${README}")
  endif()
  message("${PROGRAM}'s banner names ${place}")
endif()
