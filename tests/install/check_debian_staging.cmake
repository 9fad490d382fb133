# Installs the build under a DESTDIR with the prefix /usr, as CPack stages the Debian package,
# runs the package's staging script on it and checks what Debian wants there: a
# machine-readable copyright file that holds LICENSE's terms, LICENSE a link to it, a
# changelog.gz in Debian's format with every released item of CHANGELOG.md, the documents with
# those over 4 kB compressed and every link between them resolving, a banner that names the
# README as installed, the manual page of this version compressed, and the menu entry, icons and
# metadata as installed. Takes BUILD_DIR, SOURCE_DIR, WORK_DIR, STAGING_SCRIPT, DOCDIR, MANDIR
# and DATADIR (full paths under /usr), VERSION, the validators DESKTOP_FILE_VALIDATE and
# APPSTREAMCLI, and the CPACK_* values the script reads.

cmake_minimum_required(VERSION 3.19)
include(${CMAKE_CURRENT_LIST_DIR}/notes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/desktop_files.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${WORK_DIR}
          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
set(CPACK_TEMPORARY_INSTALL_DIRECTORY ${WORK_DIR})
include(${STAGING_SCRIPT})

set(docdir ${WORK_DIR}${DOCDIR})
function(fail why)
  message(FATAL_ERROR "The staged package: ${why}")
endfunction()

# The copyright file, read back into the licence's terms.
file(READ ${docdir}/copyright copyright)
file(READ ${SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])" licence_parts "${licence}")
set(holders "${CMAKE_MATCH_1}")
set(terms "${CMAKE_MATCH_2}")
set(header "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
string(FIND "${copyright}" "${header}" at)
if(NOT at EQUAL 0)
  fail("copyright does not begin with the format's line:\n${copyright}")
endif()
if(NOT copyright MATCHES "\n\nFiles: \\*\nCopyright: ([^\n]+)\nLicense: Expat\n(.*)$")
  fail("copyright has no paragraph of Files: *, its Copyright and License: Expat")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL holders)
  fail("copyright names '${CMAKE_MATCH_1}', LICENSE '${holders}'")
endif()
string(REGEX REPLACE "\n$" "" copyright_terms "${CMAKE_MATCH_2}")
if(copyright_terms MATCHES "(^|\n) *\n")
  fail("copyright's licence text has an empty line, which ends its field, where ' .' belongs")
endif()
string(REPLACE "\n .\n" "\n\n" copyright_terms "${copyright_terms}")
string(REPLACE "\n " "\n" copyright_terms "${copyright_terms}")
string(REGEX REPLACE "^ " "" copyright_terms "${copyright_terms}")
if(NOT copyright_terms STREQUAL terms)
  fail("copyright's licence text is not LICENSE's terms:\n${copyright_terms}")
endif()
file(READ_SYMLINK ${docdir}/LICENSE target)
if(NOT target STREQUAL "copyright")
  fail("LICENSE links to '${target}', not to copyright")
endif()

# The changelog, against the released items of CHANGELOG.md: the same words, item by item.
execute_process(COMMAND gzip -dc ${docdir}/changelog.gz OUTPUT_VARIABLE changelog
                COMMAND_ERROR_IS_FATAL ANY)
if(NOT changelog MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) unstable; urgency=medium\n\n")
  fail("changelog does not begin with version ${CPACK_PACKAGE_VERSION}:\n${changelog}")
endif()
set(day_time "[A-Z][a-z][a-z], [0-9][0-9] [A-Z][a-z][a-z] [0-9][0-9][0-9][0-9] [0-9:]+ \\+0000")
string(REGEX MATCHALL "\n -- [^\n]*" trailers "${changelog}")
foreach(trailer IN LISTS trailers)
  if(NOT trailer MATCHES "^\n -- ${CPACK_PACKAGE_CONTACT}  ${day_time}$")
    fail("changelog has the trailer line '${trailer}'")
  endif()
endforeach()
string(REGEX REPLACE "\n -- [^\n]*" "" body "${changelog}")
# Lines as a list, with what CMake's lists would split at or pair up made plain.
string(REPLACE ";" "," lines "${body}")
string(REPLACE "[" "(" lines "${lines}")
string(REPLACE "]" ")" lines "${lines}")
string(REPLACE "\n" ";" lines "${lines}")
foreach(line IN LISTS lines)
  string(LENGTH "${line}" width)
  if(width GREATER 80)
    fail("changelog has a line of ${width} columns: ${line}")
  endif()
endforeach()
# Both as their items, "|" before each, with every run of white space one space. Strings, not
# lists, since an item may hold a semicolon or a bracket.
string(REGEX REPLACE "(^|\n)${CPACK_PACKAGE_NAME} \\([^\n]*" "" body "${body}")
string(REPLACE "\n  * " "|" changelog_items "${body}")
string(REGEX REPLACE "[ \n]+" " " changelog_items "${changelog_items}")
string(STRIP "${changelog_items}" changelog_items)
file(READ ${SOURCE_DIR}/CHANGELOG.md markdown)
string(REGEX MATCH "\n## [0-9].*$" released "${markdown}")
string(REGEX REPLACE "\n## [^\n]*" "" released "${released}")
string(REPLACE "\n- " "|" released_items "${released}")
string(REGEX REPLACE "[ \n]+" " " released_items "${released_items}")
string(STRIP "${released_items}" released_items)
if(NOT changelog_items STREQUAL released_items)
  fail("changelog's items differ from CHANGELOG.md's released ones:\n${changelog_items}\n"
       "against\n${released_items}")
endif()

# The user's documents, each over 4 kB compressed unless it is a picture, beside Debian's files.
installed_documents(documents ${SOURCE_DIR})
set(expected changelog.gz copyright)
foreach(document IN LISTS documents)
  file(SIZE ${SOURCE_DIR}/${document} size)
  if(size GREATER 4096 AND NOT document MATCHES "\\.(png|gif)$" AND NOT document STREQUAL LICENSE)
    string(APPEND document .gz)
  endif()
  list(APPEND expected ${document})
endforeach()
list(SORT expected)
file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE ${docdir} ${docdir}/*)
list(SORT staged)
if(NOT staged STREQUAL expected)
  fail("${DOCDIR} holds\n${staged}\nwhere it should hold\n${expected}")
endif()
# Every link of the notes resolves among the files staged, a compressed note by its name.
check_document_links(${docdir} ON links)
foreach(document IN LISTS staged)
  if(document MATCHES "\\.gz$")
    execute_process(COMMAND gzip -t ${docdir}/${document} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      fail("${document} is not a gzip file")
    endif()
  endif()
endforeach()

# The banner names the README as the package installs it, compressed.
banner_place(place "$ENV{VELMORA_TEST_DISPLAY}" ${WORK_DIR}${CPACK_VELMORA_BINDIR}/velmora)
file(REAL_PATH ${docdir}/README.md.gz readme)
if(NOT place STREQUAL readme)
  fail("the program says 'More info at ${place}', not ${readme}")
endif()

set(page ${WORK_DIR}${MANDIR}/man6/velmora.6)
if(NOT EXISTS ${page}.gz OR EXISTS ${page})
  fail("the manual page is not compressed")
endif()
execute_process(COMMAND gzip -dc ${page}.gz OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "(^|\n)\\.TH [^\n]*" title "${text}")
string(STRIP "${title}" title)
check_manual_page_title("${title}" ${VERSION} ${SOURCE_DIR})

check_desktop_files(${WORK_DIR}${DATADIR} ${VERSION} ${SOURCE_DIR} "${DESKTOP_FILE_VALIDATE}"
  "${APPSTREAMCLI}")
