// Leak-checker suppressions for the sanitizer build: fontconfig keeps its
// caches for the life of the process, which the checker reports at exit.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
