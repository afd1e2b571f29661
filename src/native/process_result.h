#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvalis::native {

// What a finished command run hands back.
struct ProcessResult
{
    int exitCode = 0;
    std::string stdoutText;
    std::string stderrText;
};

// A command that could not be run, or that started and then failed.
class ProcessException : public std::runtime_error
{
public:
    ProcessException(
        std::string executable, std::vector<std::string> arguments, const std::string &message, int errorCode = 0)
        : std::runtime_error(message)
        , m_executable(std::move(executable))
        , m_arguments(std::move(arguments))
        , m_errorCode(errorCode)
    { }

    const std::string &executable() const noexcept { return m_executable; }
    const std::vector<std::string> &arguments() const noexcept { return m_arguments; }
    // The operating system's error code (GetLastError or errno), 0 when none.
    int errorCode() const noexcept { return m_errorCode; }

private:
    std::string m_executable;
    std::vector<std::string> m_arguments;
    int m_errorCode;
};

class ProcessTimeoutException : public std::runtime_error
{
public:
    ProcessTimeoutException(const std::string &message, std::chrono::milliseconds duration)
        : std::runtime_error(message), m_duration(duration)
    { }

    std::chrono::milliseconds duration() const noexcept { return m_duration; }

private:
    std::chrono::milliseconds m_duration;
};

} // namespace quorvalis::native
