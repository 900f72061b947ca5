// Leak-checker suppressions for the sanitizer build: fontconfig keeps its
// caches for the life of the process, and so does D-Bus, which Qt's X11
// platform connects to, both reported by the checker at exit.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
