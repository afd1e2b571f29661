#include "native/quit_sequence.h"

#include <unistd.h>

namespace quorvalis::native {

void hardExitProcess(int exitCode)
{
    // No atexit handlers, static destructors or thread joins: nothing pending
    // can hold the process up.
    ::_exit(exitCode);
}

} // namespace quorvalis::native
