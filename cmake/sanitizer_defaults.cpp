// Built into every executable of a sanitizer build: the runtime asks for these defaults before it
// reads ASAN_OPTIONS and UBSAN_OPTIONS, so a report ends its process with status 86 (which no tool
// and no test gives of its own) whatever the environment says, and a rejection (status 1) can
// never be mistaken for a sanitizer finding. The environment still overrides single flags.
// Verified: the ctest sanitizer_exit_status runs a planted heap overflow and a planted signed
// overflow and expects status 86 from each.

extern "C" const char* __asan_default_options() {
    return "exitcode=86";
}

extern "C" const char* __ubsan_default_options() {
    return "exitcode=86:print_stacktrace=1";
}
