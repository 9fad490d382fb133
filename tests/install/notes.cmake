# What the installation checks share.

# The documents of the source tree that are not installed: the pages for work on the code and
# the large pictures. An installed note may link to them; every other link must resolve.
set(documents_left_out docs/DEVELOPING.md docs/PERFORMANCE.md docs/performance.png
    docs/images/spin.gif docs/images/construction.png)

# The documents installed into the folder of the notes, relative to it, taken from SOURCE_DIR:
# docs/CONSOLE.md is installed where the source has it.
function(installed_documents variable source_dir)
  set(documents CHANGELOG.md LICENSE README.md docs/images/filled.png docs/images/lit.png
      docs/images/wireframe.png)
  if(EXISTS ${source_dir}/docs/CONSOLE.md)
    list(APPEND documents docs/CONSOLE.md)
  endif()
  list(SORT documents)
  set(${variable} ${documents} PARENT_SCOPE)
endfunction()

# Fails if a relative link of the installed note names a file that is neither installed beside
# it nor one of the documents left out; the notes are installed into `root`.
function(check_links_resolve note root)
  file(READ ${note} text)
  string(REGEX MATCHALL "\\]\\([^)]+\\)" links "${text}")
  get_filename_component(folder ${note} DIRECTORY)
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\]\\(([^ #)]*).*$" "\\1" target "${link}")
    if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
      continue()
    endif()
    get_filename_component(path ${folder}/${target} ABSOLUTE)
    file(RELATIVE_PATH from_root ${root} ${path})
    if(NOT EXISTS ${path} AND NOT from_root IN_LIST documents_left_out)
      message(FATAL_ERROR "${note} links to ${target}, which is not installed")
    endif()
  endforeach()
endfunction()

# Fails unless the manual page's title line names this version and the date CHANGELOG.md (in
# source_dir) gives its release.
function(check_manual_page_title title version source_dir)
  string(REPLACE "." "\\." version_pattern "${version}")
  file(STRINGS ${source_dir}/CHANGELOG.md heading REGEX "^## ${version_pattern} \\(")
  if(NOT heading MATCHES "\\(([0-9-]+)\\)$")
    message(FATAL_ERROR "CHANGELOG.md has no heading for version ${version}")
  endif()
  set(expected ".TH VELMORA 6 ${CMAKE_MATCH_1} \"Velmora ${version}\" \"Games Manual\"")
  if(NOT title STREQUAL expected)
    message(FATAL_ERROR "the manual page's title line is\n${title}\nnot\n${expected}")
  endif()
endfunction()
