# Read by ctest with the list of tests. The tests that drive the real viewer need the X display
# that scripts/test starts; without it each fails at once, and ctest alone would not say why.
if("$ENV{VELMORA_TEST_DISPLAY}" STREQUAL "")
  message(NOTICE
    "VELMORA_TEST_DISPLAY is not set: the end-to-end and reliability tests, which drive the\n"
    "real viewer, fail at once without it. Run them through scripts/test, which starts a\n"
    "private Xvfb and sets it: scripts/test -R NAME runs the tests whose names match NAME\n"
    "(scripts/test --windows -R NAME against the Windows program). Or set it to an X server\n"
    "of your own with the XTEST and DAMAGE extensions, such as Xvfb's.\n")
endif()
