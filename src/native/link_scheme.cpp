#include "native/link_scheme.h"

namespace quorvalis::native {

namespace {

// One argument in double quotes. Two layers of escaping: inside a quoted
// argument '"', '`', '$' and '\' take a backslash; the Exec value is then a
// string value, whose own escape turns every backslash into two. '%' opens
// a field code, so a literal one is written "%%". Empty when the text holds
// a control character.
std::string quotedExecArgument(const std::string &text)
{
    std::string quoted = "\"";
    for (const char c : text) {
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
    return quoted + "\"";
}

bool isVariableName(const std::string &name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (const char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

} // namespace

std::string desktopExecLine(const std::string &executable, const LinkEnvironment &environment)
{
    std::string line;
    if (!environment.empty()) {
        if (executable.find('=') != std::string::npos)
            return {};
        // An absolute path: a launcher may run the line with no PATH at all.
        line = "/usr/bin/env ";
        for (const auto &[name, value] : environment) {
            const std::string assignment = isVariableName(name) ? quotedExecArgument(name + '=' + value) : "";
            if (assignment.empty())
                return {};
            line += assignment + ' ';
        }
    }
    const std::string program = quotedExecArgument(executable);
    if (program.empty())
        return {};
    return line + program + " %u";
}

std::string callbackDesktopEntry(const std::string &executable, const LinkEnvironment &environment)
{
    const std::string exec = desktopExecLine(executable, environment);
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
