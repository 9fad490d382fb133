#include "platform/window_class.h"

namespace velmora {

// Windows groups a program's windows by its executable; the toolkit's window class name is its
// own and fixed when the toolkit starts.
void setWindowClass(const char*, const char*) {}

}  // namespace velmora
