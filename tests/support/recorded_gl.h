#pragma once

// GL's header as the recorders, which define GL's functions themselves, need it. On Windows
// opengl32's functions are declared to be imported from its DLL, which the recorders' own
// definitions must not be; the code under test still calls each one through its import pointer,
// __imp_<name>, which VELMORA_RECORDED_IMPORT points at the recorder's definition.
#ifdef _WIN32
#include <windows.h>
#undef WINGDIAPI
#define WINGDIAPI
#define VELMORA_RECORDED_IMPORT(name) decltype(&name) __imp_##name = &name
#else
#define VELMORA_RECORDED_IMPORT(name) static_assert(true)
#endif

#include <GL/gl.h>
