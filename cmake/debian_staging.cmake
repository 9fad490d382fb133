# Run by CPack on the files it has staged for the Debian package, before it packs them: what
# Debian wants of a package's files beyond what `cmake --install` puts there.

# Stripped as Debian's own packages are: the compiler's identification in .comment goes too.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_VELMORA_BINDIR}/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_VELMORA_STRIP}" --remove-section=.comment
                          --remove-section=.note "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Manual pages are shipped compressed, by gzip -9n, which stores no name or time, so the
# package stays reproducible.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9n "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(docdir "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_VELMORA_DOCDIR}")

# The licence as a machine-readable copyright file. LICENSE stays as a link to it, since the
# notes beside it link to LICENSE.
file(READ "${docdir}/LICENSE" licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE has no copyright line followed by its terms")
endif()
set(holders "${CMAKE_MATCH_1}")
# Each line of the terms indented by one space, and an empty line as " .".
string(REPLACE "\n\n" "\n.\n" terms "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " terms " ${terms}")
file(WRITE "${docdir}/copyright" "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${holders}
License: Expat
${terms}
")
file(REMOVE "${docdir}/LICENSE")
file(CREATE_LINK copyright "${docdir}/LICENSE" SYMBOLIC)

# CHANGELOG.md's released versions, "## <version> (<yyyy-mm-dd>)" with "- " items, in Debian's
# changelog format: a package of this version is native, so changelog.gz is Debian's own.
# CMake's lists split at a semicolon and pair brackets; each of the three is carried as a
# control character, one character wide like itself, until the file is written.
string(ASCII 30 semicolon)
string(ASCII 28 opening_bracket)
string(ASCII 29 closing_bracket)
file(READ "${docdir}/CHANGELOG.md" text)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${opening_bracket}" text "${text}")
string(REPLACE "]" "${closing_bracket}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(changelog "")
set(entry "")
# Appends the item gathered in `item` to `entry`, wrapped within 80 columns.
macro(end_item)
  if(item)
    string(REGEX REPLACE " +" ";" words "${item}")
    set(wrapped "  *")
    foreach(word IN LISTS words)
      string(LENGTH "${wrapped} ${word}" width)
      if(width GREATER 80)
        string(APPEND entry "${wrapped}\n")
        set(wrapped "   ")
      endif()
      string(APPEND wrapped " ${word}")
    endforeach()
    string(APPEND entry "${wrapped}\n")
    set(item "")
  endif()
endmacro()
macro(end_entry)
  end_item()
  if(version)
    string(APPEND changelog "${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n"
      "${entry}\n -- ${CPACK_PACKAGE_CONTACT}  ${date}\n\n")
  endif()
  set(version "")
  set(entry "")
endmacro()
set(version "")
set(item "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ")
    end_entry()
    if(line MATCHES "^## ([0-9][^ ]*) \\(([0-9-]+)\\)$")
      set(version "${CMAKE_MATCH_1}")
      execute_process(COMMAND env LC_ALL=C date -u -R -d "${CMAKE_MATCH_2}"
        OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endif()
  elseif(version AND line MATCHES "^- (.*)$")
    set(first_line "${CMAKE_MATCH_1}")
    end_item()
    set(item "${first_line}")
  elseif(item AND line MATCHES "^  +(.*)$")
    string(APPEND item " ${CMAKE_MATCH_1}")
  endif()
endforeach()
end_entry()
if(NOT changelog MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "CHANGELOG.md's latest version is not ${CPACK_PACKAGE_VERSION}")
endif()
string(STRIP "${changelog}" changelog)
string(REPLACE "${semicolon}" ";" changelog "${changelog}")
string(REPLACE "${opening_bracket}" "[" changelog "${changelog}")
string(REPLACE "${closing_bracket}" "]" changelog "${changelog}")
file(WRITE "${docdir}/changelog" "${changelog}\n")
execute_process(COMMAND gzip -9n "${docdir}/changelog" COMMAND_ERROR_IS_FATAL ANY)

# Documents larger than 4 kB are compressed as Debian's dh_compress does: not the copyright file,
# nor pictures, which gzip would barely shrink and a viewer could no longer open.
file(GLOB_RECURSE documents LIST_DIRECTORIES false "${docdir}/*")
foreach(document IN LISTS documents)
  file(SIZE "${document}" size)
  if(NOT IS_SYMLINK "${document}" AND size GREATER 4096
     AND NOT document MATCHES "/copyright$|\\.(gz|png|gif|jpe?g)$")
    execute_process(COMMAND gzip -9n "${document}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
