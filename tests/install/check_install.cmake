# Installs the build twice, under a DESTDIR with the prefix /usr and under a prefix of its own,
# and checks each tree: every file where it belongs and nowhere else, every link of the installed
# notes resolving inside the tree, a banner that names the README installed, the documents and
# no others, the manual page of this version dated as its release, the menu entry, icons and
# metadata, and a program that runs; then that removing what install_manifest.txt lists, as the
# README says, leaves nothing behind. Takes BUILD_DIR, SOURCE_DIR, WORK_DIR, BINDIR, MANDIR,
# DOCDIR, DATADIR and VERSION, and the validators DESKTOP_FILE_VALIDATE and APPSTREAMCLI.

cmake_policy(VERSION 3.19)
include(${CMAKE_CURRENT_LIST_DIR}/notes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/desktop_files.cmake)

function(install_tree destdir prefix)
  if(destdir)
    set(environment DESTDIR=${destdir})
  else()
    set(environment --unset=DESTDIR)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${environment}
            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR
      "cmake --install --prefix ${prefix} (DESTDIR '${destdir}') failed:\n${output}")
  endif()
endfunction()

function(check_tree root)
  set(page ${root}/${MANDIR}/man6/velmora.6)
  set(program ${root}/${BINDIR}/velmora)
  foreach(file ${program} ${page})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is not installed")
    endif()
  endforeach()
  set(docdir ${root}/${DOCDIR})
  installed_documents(expected ${SOURCE_DIR})
  file(GLOB_RECURSE documents LIST_DIRECTORIES false RELATIVE ${docdir} ${docdir}/*)
  list(SORT documents)
  if(NOT documents STREQUAL expected)
    message(FATAL_ERROR "${docdir} holds\n${documents}\nwhere the user's documents are\n${expected}")
  endif()
  check_document_links(${docdir} OFF links)
  # The banner names the README installed with the program.
  banner_place(place "$ENV{VELMORA_TEST_DISPLAY}" ${program})
  file(REAL_PATH ${docdir}/README.md readme)
  if(NOT place STREQUAL readme)
    message(FATAL_ERROR "the installed velmora says 'More info at ${place}', not ${readme}")
  endif()

  file(STRINGS ${page} title REGEX "^\\.TH ")
  check_manual_page_title("${title}" ${VERSION} ${SOURCE_DIR})
  check_desktop_files(${root}/${DATADIR} ${VERSION} ${SOURCE_DIR} "${DESKTOP_FILE_VALIDATE}"
    "${APPSTREAMCLI}")

  # Without a display the installed program gets as far as the toolkit, which says so and ends
  # it with status 1; a missing library or a broken file would end it otherwise.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${program}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 30)
  if(NOT status EQUAL 1 OR NOT errors MATCHES "failed to open display")
    message(FATAL_ERROR
      "the installed velmora, without a display, ended with '${status}':\n${errors}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})

set(destdir ${WORK_DIR}/destdir)
install_tree(${destdir} /usr)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${destdir} ${destdir}/*)
foreach(file IN LISTS installed)
  if(NOT file MATCHES "^usr/")
    message(FATAL_ERROR "${file} was installed outside the prefix /usr")
  endif()
endforeach()
check_tree(${destdir}/usr)

install_tree("" ${WORK_DIR}/prefix)
check_tree(${WORK_DIR}/prefix)

# Removed as the README says, by the list cmake --install wrote, it leaves no file behind.
execute_process(COMMAND sh -c "xargs -d '\\n' rm -f < \"$0\"" ${BUILD_DIR}/install_manifest.txt
  COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE left LIST_DIRECTORIES false ${WORK_DIR}/prefix/*)
if(left)
  message(FATAL_ERROR "removing the files of install_manifest.txt left\n${left}")
endif()
