# Checks that every relative link of the notes installed under ROOT resolves there; with
# COMPRESSED=ON, as in the Debian package, where notes may be compressed.
#   cmake -DROOT=<folder> [-DCOMPRESSED=ON] -P check_links.cmake

cmake_policy(VERSION 3.19)
include(${CMAKE_CURRENT_LIST_DIR}/notes.cmake)
check_document_links(${ROOT} "${COMPRESSED}" links)
message("every one of the ${links} relative links of the notes under ${ROOT} resolves")
