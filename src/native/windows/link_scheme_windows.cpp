/*
 * Registers the quorvalis link scheme for the current user by writing its keys under
 * HKEY_CURRENT_USER. The writes run in order and stop at the first failure, leaving earlier ones
 * in place.
 */
#include "native/link_scheme.h"
#include "native/text_encoding.h"

#include <windows.h>

namespace quorvalis::native {

namespace {

bool setValue(HKEY key, const wchar_t *name, const std::wstring &value)
{
    // The registry wants the size in bytes with the terminator included: 3 characters give (3 + 1)
    // * 2 = 8.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), bytes) == ERROR_SUCCESS;
}

bool writeKey(const std::wstring &path, const wchar_t *name, const std::wstring &value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const bool ok = setValue(key, name, value);
    RegCloseKey(key);
    return ok;
}

} // namespace

LinkSchemeResult registerLinkScheme(const std::string &executable, const std::string &, const LinkEnvironment &)
{
    // A quote inside the path would end the quoted part of the command early.
    if (executable.empty() || executable.find('"') != std::string::npos)
        return { false, "the executable path cannot be quoted on a command line" };
    const std::wstring root = L"Software\\Classes\\quorvalis";
    // For C:\a b\q.exe this gives "C:\a b\q.exe" "%1", so spaces in the path or the link do not
    // split the arguments.
    const std::wstring command = L"\"" + toWide(executable) + L"\" \"%1\"";
    const bool ok = writeKey(root, nullptr, L"URL:Quorvalis Protocol") && writeKey(root, L"URL Protocol", L"")
        && writeKey(root + L"\\shell\\open\\command", nullptr, command);
    if (!ok)
        return { false, "cannot write HKCU\\Software\\Classes\\quorvalis" };
    return { true, {} };
}

} // namespace quorvalis::native
