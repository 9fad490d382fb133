#pragma once

namespace velmora {

// Takes the toolkit's -iconic out of the arguments, before the toolkit reads them, and tells
// whether it was there. The toolkit's own handling asks the window manager for an iconified
// window and then waits for the window to be mapped, which an iconified window never is, so the
// program iconifies the window itself once it is up. The value after -display or -geometry is
// left alone, whatever it reads; argv stays ended by a null pointer.
bool takeIconicOption(int& argc, char** argv);

}  // namespace velmora
