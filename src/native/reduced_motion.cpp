/*
 * Trims blanks and line ends, then inverts an exact lowercase word: "true\n" becomes "true" and
 * answers false, while blank text or "True" answers none.
 */
#include "native/reduced_motion.h"

namespace quorvalis::native {

std::optional<bool> animationsDisabledFromGnomeAnswer(const std::string &answer)
{
    const auto first = answer.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = answer.find_last_not_of(" \t\r\n");
    const std::string word = answer.substr(first, last - first + 1);
    if (word == "true")
        return false;
    if (word == "false")
        return true;
    return std::nullopt;
}

} // namespace quorvalis::native
