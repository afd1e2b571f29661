// Linked into every executable of the sanitized build. The run-time reads these
// before the environment, so ASAN_OPTIONS and friends still override them.

#ifndef QUORVALIS_SANITIZER_DIR
#error "QUORVALIS_SANITIZER_DIR must name the folder of the suppression files"
#endif

extern "C" {

// Stack use-after-return instrumentation is left off: coroutine frames and
// Qt's event loops make it slow with no finding it alone would give.
const char *__asan_default_options()
{
    return "abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:"
           "strict_string_checks=1:check_initialization_order=1:"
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
}
