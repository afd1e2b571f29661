#pragma once

// The text a caught exception leaves in a log line.

#include <QString>

#include <exception>

namespace quorvalis {

// What the exception says, or "unknown error" for one that is no std::exception.
QString exceptionText(const std::exception_ptr &error);

} // namespace quorvalis
