#pragma once

// The role hotkeys: one key combination per position (1 to 5), their JSON
// form (stored, and sent to the coach as "/hotkey_config"), and how each
// name maps to a key the system can grab.

#include "core/utils/json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace quorvalis {

struct SingleHotkey
{
    QStringList modifiers; // lower case, in the order given
    QString key; // lower case

    // None when "key" has a type other than text (the whole read fails).
    static std::optional<SingleHotkey> fromJson(const Json &value);
    Json toJson() const;
    QStringList toDisplayTokens() const;

    // Same key and the same modifiers in any order.
    bool operator==(const SingleHotkey &other) const;
};

size_t qHash(const SingleHotkey &hotkey, size_t seed = 0);

class HotkeyBindingModel
{
public:
    using Binding = QPair<QString, SingleHotkey>;

    HotkeyBindingModel() = default;
    explicit HotkeyBindingModel(QList<Binding> bindings) : m_bindings(std::move(bindings)) { }

    // Ctrl+Shift+<digit> for positions 1 to 5.
    static HotkeyBindingModel defaultBindings();
    // {"hotkey_bindings": {...}}; none when a role's key is not text.
    static std::optional<HotkeyBindingModel> fromJson(const Json &document);
    // The roles object alone, as the store keeps it.
    static std::optional<HotkeyBindingModel> fromRolesJson(const Json &roles);
    Json toJson() const;
    Json rolesJson() const;

    const QList<Binding> &bindings() const { return m_bindings; }
    std::optional<SingleHotkey> binding(const QString &role) const;
    HotkeyBindingModel copyWithBinding(const QString &role, const SingleHotkey &hotkey) const;

    bool operator==(const HotkeyBindingModel &other) const;

private:
    QList<Binding> m_bindings;
};

size_t qHash(const HotkeyBindingModel &model, size_t seed = 0);

// A key the system can grab, in both platforms' terms.
struct HotkeyKey
{
    std::uint32_t x11Keysym = 0;
    std::uint32_t windowsVirtualKey = 0;
};

// The key table: digits, letters, F1 to F24 and the named keys; none for
// any other name.
std::optional<HotkeyKey> convertHotkeyKey(const QString &name);
// Modifier names to native bits, unknown names left out (and listed).
std::uint32_t convertHotkeyModifiers(const QStringList &names, QStringList *unknown = nullptr);

// "Carry", "Mid", "Offlane", "Soft Support", "Hard Support"; empty otherwise.
QString roleNameForPosition(int position);

} // namespace quorvalis
