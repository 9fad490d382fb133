#pragma once

namespace velmora {

// Gives the current GL context's window its class, by which a desktop groups its windows and
// matches them to the program's menu entry: on X11 the WM_CLASS property, instance and class
// name, which the toolkit does not set. Call after the window is created, with its context
// current. Does nothing where the system has no such name for a window.
void setWindowClass(const char* instanceName, const char* className);

}  // namespace velmora
