// Linked into the test executables of the Qt backend.  On an X display the
// system's D-Bus library keeps a buffer to the end of the process, and the
// font configuration that Qt's fonts load keeps its patterns; LeakSanitizer
// (sanitizer builds) is told to ignore both.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }
