# The installed menu entry, icons and AppStream metadata under a tree's share/: the entry and
# the metadata accepted by their validators with nothing said, the entry starting the program in
# a terminal with its icon and its window's class, an icon of each size in the hicolor theme
# whose picture is that size, and the metadata naming the entry and the release of this version
# with its date in CHANGELOG.md. Included by the installation's checks; scripts/check-release
# runs it on the Debian package's files with
#   cmake -DSHARE_DIR=<tree>/usr/share -DVERSION=<x.y.z> -DSOURCE_DIR=<tree>
#         -DDESKTOP_FILE_VALIDATE=<program> -DAPPSTREAMCLI=<program> -P desktop_files.cmake

cmake_policy(VERSION 3.19)

set(velmora_app_id org.example.velmora)
set(velmora_window_class Velmora)
set(velmora_icon_sizes 16 32 48 64 128 256)

# The width and height in a PNG's header.
function(png_size variable file)
  file(READ ${file} signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${file} is not a PNG")
  endif()
  file(READ ${file} header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 width)
  string(SUBSTRING "${header}" 8 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  set(${variable} "${width}x${height}" PARENT_SCOPE)
endfunction()

# Runs a validator, which must end with status 0 and say no more than `verdict`: no hint, no
# pedantic remark.
function(validate file verdict)
  execute_process(COMMAND ${ARGN} ${file} RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  string(STRIP "${output}" said)
  if(NOT status EQUAL 0 OR NOT said STREQUAL "${verdict}")
    message(FATAL_ERROR "${ARGN} ${file} ended with ${status}:\n${output}")
  endif()
endfunction()

function(check_desktop_files share_dir version source_dir desktop_file_validate appstreamcli)
  set(entry ${share_dir}/applications/${velmora_app_id}.desktop)
  set(metadata ${share_dir}/metainfo/${velmora_app_id}.metainfo.xml)
  foreach(file ${entry} ${metadata})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is not installed")
    endif()
  endforeach()
  if(desktop_file_validate)
    validate(${entry} "" ${desktop_file_validate})
  else()
    message(STATUS "desktop-file-validate not found: the menu entry is not validated")
  endif()
  if(appstreamcli)
    validate(${metadata} "✔ Validation was successful." ${appstreamcli} validate --no-net
      --pedantic)
  else()
    message(STATUS "appstreamcli not found: the metadata is not validated")
  endif()

  file(STRINGS ${entry} lines)
  foreach(line "Exec=velmora" "Terminal=true" "Icon=${velmora_app_id}"
               "StartupWMClass=${velmora_window_class}")
    if(NOT line IN_LIST lines)
      message(FATAL_ERROR "${entry} has no line ${line}")
    endif()
  endforeach()

  foreach(size IN LISTS velmora_icon_sizes)
    set(icon ${share_dir}/icons/hicolor/${size}x${size}/apps/${velmora_app_id}.png)
    if(NOT EXISTS ${icon})
      message(FATAL_ERROR "${icon} is not installed")
    endif()
    png_size(picture ${icon})
    if(NOT picture STREQUAL "${size}x${size}")
      message(FATAL_ERROR "${icon} is ${picture}")
    endif()
  endforeach()

  file(READ ${metadata} text)
  string(REPLACE "." "\\." version_pattern "${version}")
  file(STRINGS ${source_dir}/CHANGELOG.md heading REGEX "^## ${version_pattern} \\(")
  string(REGEX REPLACE "^## [^ ]+ \\(([0-9-]+)\\)$" "\\1" date "${heading}")
  foreach(part "<id>${velmora_app_id}</id>"
               "<launchable type=\"desktop-id\">${velmora_app_id}.desktop</launchable>"
               "<release version=\"${version}\" date=\"${date}\"/>"
               "<project_license>MIT</project_license>")
    string(FIND "${text}" "${part}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${metadata} has no ${part}:\n${text}")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  check_desktop_files("${SHARE_DIR}" "${VERSION}" "${SOURCE_DIR}" "${DESKTOP_FILE_VALIDATE}"
    "${APPSTREAMCLI}")
endif()
