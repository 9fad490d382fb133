# Installs the build twice, under a DESTDIR with the prefix /usr and under a prefix of its own,
# and checks each tree: every file where it belongs and nowhere else, the installed notes' links
# resolving inside the tree, the manual page of this version, and a program that runs.
# Takes BUILD_DIR, WORK_DIR, BINDIR, MANDIR, DOCDIR and VERSION.

include(${CMAKE_CURRENT_LIST_DIR}/notes.cmake)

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
  set(notes README.md CHANGELOG.md docs/CONSOLE.md docs/DEVELOPING.md docs/PERFORMANCE.md)
  list(TRANSFORM notes PREPEND ${root}/${DOCDIR}/)
  foreach(file ${program} ${page} ${root}/${DOCDIR}/LICENSE ${notes})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is not installed")
    endif()
  endforeach()
  foreach(note IN LISTS notes)
    check_links_resolve(${note})
  endforeach()

  file(STRINGS ${page} title REGEX "^\\.TH ")
  if(NOT title MATCHES "\"Velmora ${VERSION}\"")
    message(FATAL_ERROR
      "the manual page's title line does not name version ${VERSION}: ${title}")
  endif()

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
