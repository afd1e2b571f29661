#include "native/link_scheme.h"

namespace quorvalis::native {

std::string desktopExecLine(const std::string &executable)
{
    // Two layers of escaping: inside a quoted argument '"', '`', '$' and '\'
    // take a backslash; the Exec value is then a string value, whose own
    // escape turns every backslash into two. '%' opens a field code, so a
    // literal one is written "%%".
    std::string quoted = "\"";
    for (const char c : executable) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return {};
        switch (c) {
        case '"':
        case '`':
        case '$':
            quoted += "\\\\";
            quoted += c;
            break;
        case '\\':
            quoted += "\\\\\\\\";
            break;
        case '%':
            quoted += "%%";
            break;
        default:
            quoted += c;
        }
    }
    quoted += "\" %u";
    return quoted;
}

std::string callbackDesktopEntry(const std::string &executable)
{
    const std::string exec = desktopExecLine(executable);
    if (exec.empty())
        return {};
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quorvalis\n"
           "Comment=Completes the Quorvalis sign-in\n"
           "Exec="
        + exec
        + "\n"
          "Terminal=false\n"
          "NoDisplay=true\n"
          "MimeType=x-scheme-handler/quorvalis;\n";
}

} // namespace quorvalis::native
