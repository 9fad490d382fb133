# What a desktop shows of the program. On Linux: the menu entry, the icon in the hicolor theme at
# each size drawn, and the AppStream metadata, under one reverse-DNS id in the reserved domain
# example.org, since the project owns no domain. On Windows: the icon and the version built into
# velmora.exe from a resource script. The icons are drawn by scripts/icon and committed.

set(VELMORA_APP_ID org.example.velmora)
set(desktop_dir ${PROJECT_SOURCE_DIR}/desktop)
set(VELMORA_ICON_SIZES 16 32 48 64 128 256)

if(WIN32)
  enable_language(RC)
  set(VELMORA_WINDOWS_ICON ${desktop_dir}/velmora.ico)
  set(VELMORA_FILE_DESCRIPTION "${PROJECT_DESCRIPTION}")
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VELMORA_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
  configure_file(${desktop_dir}/velmora.rc.in ${PROJECT_BINARY_DIR}/velmora.rc @ONLY)
  target_sources(velmora PRIVATE ${PROJECT_BINARY_DIR}/velmora.rc)
  # windres reads the icon while it compiles the script, which CMake does not see.
  set_source_files_properties(${PROJECT_BINARY_DIR}/velmora.rc PROPERTIES
    OBJECT_DEPENDS ${VELMORA_WINDOWS_ICON})
  return()
endif()

install(FILES ${desktop_dir}/${VELMORA_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS VELMORA_ICON_SIZES)
  install(FILES ${desktop_dir}/icons/${size}x${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${VELMORA_APP_ID}.png)
endforeach()
# The release's version and date, as the manual page has them.
configure_file(${desktop_dir}/${VELMORA_APP_ID}.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
