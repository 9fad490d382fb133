// Linked into the viewer of the sanitizer build only. Mesa unloads its driver before the leak
// check at exit runs, so the blocks the driver keeps until then are reported with no module left
// to suppress them by. The viewer's leaks are left to memcheck (memcheck_test.cpp), which still
// names the driver; the patch's stay checked here, by the unit tests of this build.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
