# What the installation checks share.

# The documents installed into the folder of the notes, relative to it, taken from SOURCE_DIR:
# docs/CONSOLE.md is installed where the source has it.
function(installed_documents variable source_dir)
  set(documents CHANGELOG.md LICENSE README.md docs/DEVELOPING.md docs/PERFORMANCE.md
      docs/images/construction.png docs/images/filled.png docs/images/lit.png
      docs/images/spin.gif docs/images/wireframe.png docs/performance.png)
  if(EXISTS ${source_dir}/docs/CONSOLE.md)
    list(APPEND documents docs/CONSOLE.md)
  endif()
  list(SORT documents)
  set(${variable} ${documents} PARENT_SCOPE)
endfunction()

# Sets `variable` to the text of the note, read through gzip where it is compressed. CMake's
# lists split at semicolons and pair brackets, so the text comes without either: each "](" that
# opens a link's target becomes a control character and "(", the other brackets and semicolons
# go.
string(ASCII 1 link_mark)
function(read_note variable note)
  if(note MATCHES "\\.gz$")
    execute_process(COMMAND gzip -dc ${note} OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(READ ${note} text)
  endif()
  string(REPLACE "](" "${link_mark}(" text "${text}")
  string(REGEX REPLACE "[][;]" "" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Fails unless every relative link of every note (*.md) installed under `root` names a file
# installed there, and, where it names a heading (#...), a heading of that note; with
# `compressed`, as Debian's notes are, a note may be there as NAME.gz, and so may the notes
# they link to. Sets `count` to the number of links checked.
function(check_document_links root compressed count)
  set(patterns ${root}/*.md)
  if(compressed)
    list(APPEND patterns ${root}/*.md.gz)
  endif()
  file(GLOB_RECURSE notes LIST_DIRECTORIES false ${patterns})
  if(NOT notes)
    message(FATAL_ERROR "no notes are installed under ${root}")
  endif()
  set(checked 0)
  foreach(note IN LISTS notes)
    read_note(text ${note})
    string(REGEX MATCHALL "${link_mark}\\([^)]+\\)" links "${text}")
    get_filename_component(folder ${note} DIRECTORY)
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^.\\(([^ #)]*).*$" "\\1" target "${link}")
      string(REGEX REPLACE "^.\\([^ #)]*#?([^ )]*).*$" "\\1" heading "${link}")
      if(target MATCHES "^[a-z]+:")
        continue()
      endif()
      math(EXPR checked "${checked} + 1")
      if(target STREQUAL "")
        set(path ${note})
      else()
        get_filename_component(path ${folder}/${target} ABSOLUTE)
        if(NOT EXISTS ${path} AND compressed AND EXISTS ${path}.gz)
          set(path ${path}.gz)
        endif()
      endif()
      if(NOT EXISTS ${path})
        message(FATAL_ERROR "${note} links to ${target}, which is not installed")
      endif()
      if(heading)
        read_note(linked ${path})
        string(REGEX MATCHALL "(^|\n)#+ [^\n]*" headings "\n${linked}")
        set(anchors "")
        foreach(title IN LISTS headings)
          # As the usual Markdown renderers make a heading's anchor.
          string(REGEX REPLACE "^\n?#+ " "" anchor "${title}")
          string(TOLOWER "${anchor}" anchor)
          string(REGEX REPLACE "[^a-z0-9 _-]" "" anchor "${anchor}")
          string(REPLACE " " "-" anchor "${anchor}")
          list(APPEND anchors "${anchor}")
        endforeach()
        if(NOT heading IN_LIST anchors)
          message(FATAL_ERROR "${note} links to ${target}#${heading}, a heading it lacks")
        endif()
      endif()
    endforeach()
  endforeach()
  set(${count} ${checked} PARENT_SCOPE)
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

# Sets `variable` to what the banner of the program (the command after `display`) names after
# "More info at ": it runs on `display` (output in WORK_DIR) until it has printed the patch's
# first message after the banner, and is then ended. Fails if it prints no banner within a
# minute.
function(banner_place variable display)
  if(NOT display)
    message(FATAL_ERROR "no display to run the program on: VELMORA_TEST_DISPLAY is not set "
      "(scripts/test sets it)")
  endif()
  execute_process(
    COMMAND sh -c [[
      display="$1" out="$2"
      shift 2
      DISPLAY="$display" "$@" >"$out" 2>&1 </dev/null &
      pid=$!
      for _ in $(seq 600); do
        grep -q "Generates patch" "$out" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      exit 0
    ]] sh ${display} ${WORK_DIR}/banner.out ${ARGN}
    COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${WORK_DIR}/banner.out printed)
  string(REPLACE "\r" "" printed "${printed}")
  set(rule "\n-------------\n")
  if(NOT printed MATCHES "${rule}More info at ([^\n]*)${rule}\n\n\nGenerates patch")
    message(FATAL_ERROR "${ARGN} printed no banner with its place to read more:\n${printed}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
