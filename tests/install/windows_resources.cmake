# The resources of velmora.exe that Windows shows: the icon, named as freeglut looks for it for
# its windows and the first of the program, for Explorer and the console; and the version
# resource's strings. Included by check_windows_folder.cmake; scripts/check-release runs it on
# the zip's program with
#   cmake -DPROGRAM=<velmora.exe> -DVERSION=<x.y.z> -DSOURCE_DIR=<tree> -DOBJDUMP=<objdump>
#         [-DDESCRIPTION=<text>] -P windows_resources.cmake
# SOURCE_DIR gives LICENSE, whose copyright line the program must carry.

cmake_policy(VERSION 3.19)

# One image for each size that scripts/icon draws.
set(velmora_icon_images 6)

function(check_windows_resources program version source_dir objdump description)
  execute_process(COMMAND ${objdump} -p ${program} OUTPUT_VARIABLE headers
    COMMAND_ERROR_IS_FATAL ANY)
  if(NOT headers MATCHES "\nThe \\.rsrc Resource Directory section:\n(.*)")
    message(FATAL_ERROR "${program} has no resources")
  endif()
  set(resources "${CMAKE_MATCH_1}")
  # Type 14 is an icon group, type 3 its images, type 16 the version.
  if(NOT resources MATCHES "Entry: ID: 0x00000e[^\n]*\n[^\n]*Name Table[^\n]*Num Names: 1, IDs: 0\n[^\n]*Entry: name: [^\n]*: GLUT_ICON,")
    message(FATAL_ERROR "${program} has not one icon group, named GLUT_ICON:\n${resources}")
  endif()
  if(NOT resources MATCHES "Entry: ID: 0x000003[^\n]*\n[^\n]*Name Table[^\n]*IDs: ${velmora_icon_images}\n")
    message(FATAL_ERROR "${program} has not the ${velmora_icon_images} images of its icon:\n"
      "${resources}")
  endif()
  if(NOT resources MATCHES "Entry: ID: 0x000010")
    message(FATAL_ERROR "${program} has no version resource:\n${resources}")
  endif()

  # The version's strings, key and value, are UTF-16 and one after the other.
  execute_process(COMMAND strings -a -el ${program} OUTPUT_VARIABLE text
    COMMAND_ERROR_IS_FATAL ANY)
  file(STRINGS ${source_dir}/LICENSE copyright REGEX "^Copyright " LIMIT_COUNT 1)
  set(expected ProductName "Velmora" FileVersion "${version}" ProductVersion "${version}"
    LegalCopyright "${copyright}" OriginalFilename "velmora.exe")
  if(description)
    list(APPEND expected FileDescription "${description}")
  endif()
  list(LENGTH expected count)
  math(EXPR last "${count} - 1")
  foreach(index RANGE 0 ${last} 2)
    math(EXPR value_index "${index} + 1")
    list(GET expected ${index} key)
    list(GET expected ${value_index} value)
    string(FIND "${text}" "\n${key}\n${value}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${program}'s version says no ${key} '${value}':\n${text}")
    endif()
  endforeach()
  foreach(key FileDescription Comments)
    if(NOT text MATCHES "\n${key}\n([^\n]+)\n")
      message(FATAL_ERROR "${program}'s version has no ${key}")
    endif()
    set(${key} "${CMAKE_MATCH_1}")
  endforeach()
  if(NOT Comments MATCHES "MIT licence")
    message(FATAL_ERROR "${program}'s version does not name its licence: '${Comments}'")
  endif()
  message(STATUS "${program}: icon GLUT_ICON of ${velmora_icon_images} images; "
    "version ${version}, '${FileDescription}', '${copyright}', '${Comments}'")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  check_windows_resources("${PROGRAM}" "${VERSION}" "${SOURCE_DIR}" "${OBJDUMP}"
    "${DESCRIPTION}")
endif()
