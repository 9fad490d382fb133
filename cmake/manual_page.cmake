# The manual page takes the project's version and the date CHANGELOG.md gives that version's
# release, not the build day, so that every build of a version makes the same page. Sets
# VELMORA_MANUAL_PAGE to the page made in the build folder.

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_heading
  REGEX "^## ${version_pattern} \\(")
if(NOT release_heading MATCHES "^## [^ ]+ \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
  message(FATAL_ERROR "CHANGELOG.md has no heading '## ${PROJECT_VERSION} (<yyyy-mm-dd>)' "
    "for the project's version")
endif()
set(VELMORA_RELEASE_DATE ${CMAKE_MATCH_1})
set(VELMORA_MANUAL_PAGE ${PROJECT_BINARY_DIR}/docs/velmora.6)
configure_file(${PROJECT_SOURCE_DIR}/docs/velmora.6 ${VELMORA_MANUAL_PAGE} @ONLY)
