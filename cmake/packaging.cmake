# The Debian package that scripts/package makes: `cpack -G DEB` in a build of the viewer alone.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "Velmora developers <developers@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines are kept short, as the package's control file wants them.
set(CPACK_PACKAGE_DESCRIPTION "\
Velmora builds one bicubic Bezier surface patch from a fixed 4 x 4 grid of
control points, tessellates it into triangles and draws it, turning, in an
OpenGL 1.1 window through freeglut and GLU. From the keyboard the patch moves
along the three axes, switches between filled and wireframe polygons, switches
lighting together with per-triangle normals and changes its two sampling
counts; the console reports every rebuild with its triangle count.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A viewer of a surface, in /usr/bin like other graphics programs; the games section would ask
# for /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary needs, and their versions, as dpkg-shlibdeps reads them from it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The staged files are stripped, given their copyright and changelog files and compressed
# where Debian wants it by a script of ours, which takes what it needs in CPACK_VELMORA_*.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian_staging.cmake")
set(CPACK_VELMORA_STRIP "${CMAKE_STRIP}")
set(CPACK_VELMORA_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}")
set(CPACK_VELMORA_DOCDIR "${CMAKE_INSTALL_FULL_DOCDIR}")
include(CPack)
