# Installs the Windows build into a folder of its own, as the zip of scripts/package --windows
# holds it, and checks the folder: the program, the user's documents with their links resolving
# inside it, the licences of the libraries linked in; a console program that imports nothing
# but Windows' own DLLs, with its icon and version; and that it runs from there under Wine, its
# banner naming the README beside it.
# Takes BUILD_DIR, SOURCE_DIR, WORK_DIR, OBJDUMP, VERSION and DESCRIPTION.

cmake_policy(VERSION 3.19)
include(${CMAKE_CURRENT_LIST_DIR}/notes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/windows_resources.cmake)

# What every Windows has in its system folder.
set(windows_dlls advapi32.dll gdi32.dll glu32.dll kernel32.dll msvcrt.dll opengl32.dll
    user32.dll winmm.dll)

file(REMOVE_RECURSE ${WORK_DIR})
set(folder ${WORK_DIR}/velmora)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${folder}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install --prefix ${folder} failed:\n${output}")
endif()
set(program ${folder}/velmora.exe)
installed_documents(documents ${SOURCE_DIR})
list(TRANSFORM documents PREPEND ${folder}/)
foreach(file ${program} ${documents} ${folder}/third-party/freeglut.txt
             ${folder}/third-party/mingw-w64.txt)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is not installed")
  endif()
endforeach()
check_document_links(${folder} OFF links)

execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE headers
  COMMAND_ERROR_IS_FATAL ANY)
# A console program, so that started by a double click it opens the console for its messages.
if(NOT headers MATCHES "Subsystem[ \t]+0*3[ \t]+\\(Windows CUI\\)")
  message(FATAL_ERROR "velmora.exe is not a console program:\n${headers}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "no imported DLL found in the headers of ${program}:\n${headers}")
endif()
foreach(import IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST windows_dlls)
    message(FATAL_ERROR "velmora.exe needs ${dll}, which Windows does not ship")
  endif()
endforeach()

# On the display the banner names the README beside it, by Windows' name for it.
banner_place(place "$ENV{VELMORA_TEST_DISPLAY}" wine ${program})
execute_process(COMMAND winepath -w ${folder}/README.md OUTPUT_VARIABLE readme
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT place STREQUAL readme)
  message(FATAL_ERROR "velmora.exe in its folder says 'More info at ${place}', not ${readme}")
endif()
check_windows_resources(${program} ${VERSION} ${SOURCE_DIR} ${OBJDUMP} "${DESCRIPTION}")

# Without a display it gets as far as the toolkit, which cannot create the window and ends it
# with status 1; a missing DLL or a broken file would end it otherwise.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY wine ${program}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 1 OR NOT errors MATCHES "Failed to create a window")
  message(FATAL_ERROR
    "the installed velmora.exe, without a display, ended with '${status}':\n${errors}")
endif()
