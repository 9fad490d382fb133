# The zip that scripts/package --windows makes: `cpack -G ZIP` in a Windows build of the viewer
# alone. It unpacks into one folder, velmora-<version>-win64.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
