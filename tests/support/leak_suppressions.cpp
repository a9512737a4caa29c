// The sanitizer build's leak checker: what system libraries keep for the
// life of the process, or lose, is not ours and is not reported. Every
// program of that build carries the list, the two programs too, since their
// tests run them.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return
        // the font library's cache
        "leak:libfontconfig.so\n"
        // the C library's copy of a locale loaded from LOCPATH
        "leak:__argz_add_sep\n"
        // the message bus library, which Qt opens for the desktop's services
        "leak:libdbus-1.so\n";
}
