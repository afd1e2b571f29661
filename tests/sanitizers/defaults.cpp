// Linked into every executable of the sanitized build. The run-time reads these
// before the environment, so ASAN_OPTIONS and friends still override them.

#ifndef QUORVALIS_SANITIZER_DIR
#error "QUORVALIS_SANITIZER_DIR must name the folder of the suppression files"
#endif

extern "C" {

// A refused allocation answers null as the C library's does, so the code that
// handles an impossible size is tested rather than stopped at the request.
// No strict_string_checks: the X keyboard library hands strndup names that
// are not terminated, which strndup allows, and every windowed test would
// stop there.
const char *__asan_default_options()
{
    return "halt_on_error=1:allocator_may_return_null=1:"
           "check_initialization_order=1:"
           "detect_leaks=1:print_suppressions=0:"
           "suppressions=" QUORVALIS_SANITIZER_DIR "/asan.supp";
}

const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1:"
           "suppressions=" QUORVALIS_SANITIZER_DIR "/ubsan.supp";
}

const char *__lsan_default_options()
{
    return "print_suppressions=0:suppressions=" QUORVALIS_SANITIZER_DIR "/lsan.supp";
}

// Libraries stay loaded until the process ends. The leak check runs at exit,
// and whatever a library unloaded before then allocated (the GL driver is
// unloaded with its last context) could neither be named in a report nor
// matched by a suppression. Exported from every executable of this build,
// so it is the one the libraries bind to.
int dlclose(void *)
{
    return 0;
}
}
