# Sets glut_target to the freeglut library the viewer links.
#
# On Windows, freeglut 3.4 installs a CMake package, FreeGLUT, and the header GL/freeglut.h but no
# GL/glut.h, which CMake's FindGLUT looks for. So there the package comes first, with its static
# library where it has one, so that the program needs no freeglut DLL; then the header and a
# library named freeglut.
if(WIN32)
  find_package(FreeGLUT CONFIG QUIET)
  if(TARGET FreeGLUT::freeglut_static)
    set(glut_target FreeGLUT::freeglut_static)
  elseif(TARGET FreeGLUT::freeglut)
    set(glut_target FreeGLUT::freeglut)
  else()
    find_path(VELMORA_FREEGLUT_INCLUDE_DIR GL/freeglut.h)
    find_library(VELMORA_FREEGLUT_LIBRARY freeglut)
    if(NOT VELMORA_FREEGLUT_INCLUDE_DIR OR NOT VELMORA_FREEGLUT_LIBRARY)
      message(FATAL_ERROR "freeglut was found neither as the CMake package FreeGLUT nor as "
        "GL/freeglut.h with a library named freeglut; give its prefix in CMAKE_PREFIX_PATH")
    endif()
    add_library(velmora_freeglut INTERFACE)
    target_include_directories(velmora_freeglut INTERFACE ${VELMORA_FREEGLUT_INCLUDE_DIR})
    target_link_libraries(velmora_freeglut INTERFACE ${VELMORA_FREEGLUT_LIBRARY})
    set(glut_target velmora_freeglut)
  endif()
else()
  find_package(GLUT REQUIRED)
  set(glut_target GLUT::GLUT)
endif()
