// Stands in for the browser runtime's bootstrapper. It records how it was
// started, then ends as told:
//   FAKE_WEBVIEW_INSTALLER_RECORD (or --record=<file>): the file to append to,
//     one line each: "pid <pid>", "program <argv[0]>", "arg <argument>" per
//     argument, and "exit <code>" just before a normal exit;
//   FAKE_WEBVIEW_INSTALLER_MODE (or --mode=<mode>): "exit0" (the default),
//     "exit1", "hang" (never ends by itself) or "sleep:<ms>" (exit 0 after
//     that long).
// Plain C++ on purpose: it is copied under another name and run from a bare
// folder, where it cannot count on finding libraries beside it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

std::string fromEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

void append(const std::string &file, const std::string &line)
{
    if (file.empty())
        return;
    if (FILE *out = std::fopen(file.c_str(), "ab")) {
        std::fputs((line + "\n").c_str(), out);
        std::fflush(out);
        std::fclose(out);
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::string record = fromEnvironment("FAKE_WEBVIEW_INSTALLER_RECORD");
    std::string mode = fromEnvironment("FAKE_WEBVIEW_INSTALLER_MODE");
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--record=", 9) == 0)
            record = argv[i] + 9;
        else if (std::strncmp(argv[i], "--mode=", 7) == 0)
            mode = argv[i] + 7;
    }
    append(record, "pid " + std::to_string(getpid()));
    append(record, std::string("program ") + argv[0]);
    for (int i = 1; i < argc; ++i)
        append(record, std::string("arg ") + argv[i]);

    if (mode == "hang") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    int code = 0;
    if (mode == "exit1")
        code = 1;
    else if (mode.rfind("sleep:", 0) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(mode.c_str() + 6)));
    append(record, "exit " + std::to_string(code));
    return code;
}
