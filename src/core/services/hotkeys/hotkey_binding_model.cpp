/*
 * Converts role hotkeys between JSON, a list of role and combination pairs, and the codes a system
 * grab needs. Names are lowered on reading, so later comparisons need no case handling. The list
 * is searched by role from the front, and a change yields a new model while the old one stays as
 * it was. Just before registration, the two convert functions turn the stored names into a keysym,
 * a virtual key and modifier bits, and a name they don't know is left to the caller.
 */
#include "core/services/hotkeys/hotkey_binding_model.h"

#include "native/global_hotkeys.h"

#include <QHash>

#include <algorithm>

namespace quorvalis {

namespace {
// These serve both as role names and as the digit keys of the defaults. Reading visits only these
// five, in this order, so an entry under another name is dropped on load.
constexpr const char *kRoles[] = { "1", "2", "3", "4", "5" };
} // namespace

std::optional<SingleHotkey> SingleHotkey::fromJson(const Json &value)
{
    SingleHotkey hotkey;
    const Json &modifiers = jsonAt(value, "modifiers");
    // Anything but an array leaves the list empty, so a key without modifiers is accepted.
    if (modifiers.is_array()) {
        for (const Json &modifier : modifiers) {
            // Each element as text, whatever it was written as.
            const QString text = modifier.is_string() ? QString::fromStdString(modifier.get<std::string>())
                                                      : QString::fromStdString(modifier.dump());
            // A number such as 5 becomes "5" here and is only found to be unknown when the
            // modifiers are converted.
            hotkey.modifiers << text.toLower();
        }
    }
    const Json &key = jsonAt(value, "key");
    // A null key still reads successfully and stays empty. convertHotkeyKey finds nothing for an
    // empty name, so such a binding is skipped at registration rather than failing the load.
    if (key.is_string())
        hotkey.key = QString::fromStdString(key.get<std::string>()).toLower();
    else if (!key.is_null())
        return std::nullopt;
    return hotkey;
}

Json SingleHotkey::toJson() const
{
    Json modifierList = Json::array();
    for (const QString &modifier : modifiers)
        modifierList.push_back(modifier.toStdString());
    Json out = Json::object();
    out["modifiers"] = std::move(modifierList);
    out["key"] = key.toStdString();
    return out;
}

QStringList SingleHotkey::toDisplayTokens() const
{
    QStringList tokens;
    for (const QString &modifier : modifiers) {
        if (modifier == QLatin1String("ctrl"))
            tokens << QStringLiteral("Ctrl");
        else if (modifier == QLatin1String("shift"))
            tokens << QStringLiteral("Shift");
        else if (modifier == QLatin1String("alt"))
            tokens << QStringLiteral("Alt");
        else if (modifier == QLatin1String("cmd") || modifier == QLatin1String("meta"))
            tokens << QStringLiteral("Cmd");
        else
            tokens << modifier.toUpper();
    }
    tokens << key.toUpper();
    return tokens;
}

bool SingleHotkey::operator==(const SingleHotkey &other) const
{
    if (key != other.key || modifiers.size() != other.modifiers.size())
        return false;
    return std::all_of(other.modifiers.cbegin(), other.modifiers.cend(),
        [this](const QString &modifier) { return modifiers.contains(modifier); });
}

size_t qHash(const SingleHotkey &hotkey, size_t seed)
{
    // Sorting a copy makes ctrl+shift+1 and shift+ctrl+1 hash alike, which hashed containers need
    // because operator== ignores the order too.
    QStringList sorted = hotkey.modifiers;
    sorted.sort();
    return qHashMulti(seed, hotkey.key, sorted);
}

HotkeyBindingModel HotkeyBindingModel::defaultBindings()
{
    QList<Binding> bindings;
    for (const char *role : kRoles)
        bindings.append({ QString::fromLatin1(role),
            SingleHotkey { { QStringLiteral("ctrl"), QStringLiteral("shift") }, QString::fromLatin1(role) } });
    return HotkeyBindingModel(std::move(bindings));
}

std::optional<HotkeyBindingModel> HotkeyBindingModel::fromRolesJson(const Json &roles)
{
    QList<Binding> bindings;
    // A value that is not an object gives an empty model, not a failure.
    if (roles.is_object()) {
        for (const char *role : kRoles) {
            const Json &value = jsonAt(roles, role);
            // An absent or malformed role is left out, so a partial object gives a partial model.
            if (!value.is_object())
                continue;
            std::optional<SingleHotkey> hotkey = SingleHotkey::fromJson(value);
            if (!hotkey)
                return std::nullopt;
            bindings.append({ QString::fromLatin1(role), std::move(*hotkey) });
        }
    }
    return HotkeyBindingModel(std::move(bindings));
}

std::optional<HotkeyBindingModel> HotkeyBindingModel::fromJson(const Json &document)
{
    return fromRolesJson(jsonAt(document, "hotkey_bindings"));
}

Json HotkeyBindingModel::rolesJson() const
{
    Json roles = Json::object();
    for (const Binding &binding : m_bindings)
        roles[binding.first.toStdString()] = binding.second.toJson();
    return roles;
}

Json HotkeyBindingModel::toJson() const
{
    Json out = Json::object();
    out["hotkey_bindings"] = rolesJson();
    return out;
}

std::optional<SingleHotkey> HotkeyBindingModel::binding(const QString &role) const
{
    for (const Binding &binding : m_bindings) {
        if (binding.first == role)
            return binding.second;
    }
    return std::nullopt;
}

// Replacing in place keeps the role's position in the list; a new role goes to the end. The role
// is not checked: one outside "1" to "5" would be written by rolesJson but not read back by
// fromRolesJson.
HotkeyBindingModel HotkeyBindingModel::copyWithBinding(const QString &role, const SingleHotkey &hotkey) const
{
    QList<Binding> bindings = m_bindings;
    for (Binding &binding : bindings) {
        if (binding.first == role) {
            binding.second = hotkey;
            return HotkeyBindingModel(std::move(bindings));
        }
    }
    bindings.append({ role, hotkey });
    return HotkeyBindingModel(std::move(bindings));
}

bool HotkeyBindingModel::operator==(const HotkeyBindingModel &other) const
{
    if (m_bindings.size() != other.m_bindings.size())
        return false;
    for (const Binding &binding : m_bindings) {
        // Looked up by role, so the two lists may be in different orders.
        const std::optional<SingleHotkey> theirs = other.binding(binding.first);
        if (!theirs || !(*theirs == binding.second))
            return false;
    }
    return true;
}

size_t qHash(const HotkeyBindingModel &model, size_t seed)
{
    for (const HotkeyBindingModel::Binding &binding : model.bindings())
        seed = qHashMulti(seed, binding.first, qHash(binding.second));
    return seed;
}

std::optional<HotkeyKey> convertHotkeyKey(const QString &name)
{
    const QString key = name.toLower();
    if (key.size() == 1) {
        const char16_t c = key.at(0).unicode();
        // X11 keysyms of ASCII digits and lower-case letters are their codes;
        // Windows virtual keys are the digit and the upper-case letter.
        if (c >= u'0' && c <= u'9')
            return HotkeyKey { c, c };
        // "q" gives keysym 0x71 and virtual key 0x51. Other single characters, such as "/", end at
        // the return below without reaching the named keys.
        if (c >= u'a' && c <= u'z')
            return HotkeyKey { c, static_cast<std::uint32_t>(c - u'a' + u'A') };
        return std::nullopt;
    }
    if (key.startsWith(u'f')) {
        bool ok = false;
        const int number = key.mid(1).toInt(&ok);
        // Comparing with the number written back rejects spellings that toInt accepts, such as
        // "f05". "f5" gives keysym 0xffc2 and virtual key 0x74. "f25" fails the range and falls
        // through to the table, which has no such name. A lone "f" was already handled as a
        // letter.
        if (ok && number >= 1 && number <= 24 && key.mid(1) == QString::number(number))
            return HotkeyKey { static_cast<std::uint32_t>(0xffbe + number - 1),
                static_cast<std::uint32_t>(0x70 + number - 1) };
    }
    struct Named
    {
        const char *name;
        std::uint32_t keysym;
        std::uint32_t vk;
    };
    // Names must be lower case here because the lookup compares them with the lowered input.
    // Aliases such as "esc" and "escape" carry the same codes.
    static constexpr Named kNamed[] = {
        { "space", 0x0020, 0x20 },
        { "enter", 0xff0d, 0x0d },
        { "escape", 0xff1b, 0x1b },
        { "esc", 0xff1b, 0x1b },
        { "tab", 0xff09, 0x09 },
        { "backspace", 0xff08, 0x08 },
        { "delete", 0xffff, 0x2e },
        { "insert", 0xff63, 0x2d },
        { "home", 0xff50, 0x24 },
        { "end", 0xff57, 0x23 },
        { "pageup", 0xff55, 0x21 },
        { "pagedown", 0xff56, 0x22 },
        { "arrowup", 0xff52, 0x26 },
        { "up", 0xff52, 0x26 },
        { "arrowdown", 0xff54, 0x28 },
        { "down", 0xff54, 0x28 },
        { "arrowleft", 0xff51, 0x25 },
        { "left", 0xff51, 0x25 },
        { "arrowright", 0xff53, 0x27 },
        { "right", 0xff53, 0x27 },
    };
    for (const Named &named : kNamed) {
        if (key == QLatin1String(named.name))
            return HotkeyKey { named.keysym, named.vk };
    }
    return std::nullopt;
}

// Repeated names set the same bit once. Unknown names are appended in lower case to what the
// caller's list already holds.
std::uint32_t convertHotkeyModifiers(const QStringList &names, QStringList *unknown)
{
    std::uint32_t bits = 0;
    for (const QString &name : names) {
        const QString modifier = name.toLower();
        if (modifier == QLatin1String("ctrl"))
            bits |= native::kHotkeyControl;
        else if (modifier == QLatin1String("shift"))
            bits |= native::kHotkeyShift;
        else if (modifier == QLatin1String("cmd") || modifier == QLatin1String("meta"))
            bits |= native::kHotkeyMeta;
        else if (modifier == QLatin1String("alt"))
            bits |= native::kHotkeyAlt;
        else if (unknown)
            *unknown << modifier;
    }
    return bits;
}

// The text is passed to the role override call as well as logged, so changing it changes what is
// sent. The empty result is how handlePress recognises a position to ignore.
QString roleNameForPosition(int position)
{
    switch (position) {
    case 1:
        return QStringLiteral("Carry");
    case 2:
        return QStringLiteral("Mid");
    case 3:
        return QStringLiteral("Offlane");
    case 4:
        return QStringLiteral("Soft Support");
    case 5:
        return QStringLiteral("Hard Support");
    default:
        return {};
    }
}

} // namespace quorvalis
