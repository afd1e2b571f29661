// Changing the role hotkeys from the settings, with the real store and no
// coach running: refusals, the stored form, and collisions with the game's
// own key bindings.

#include "core/services/storage/storage_service.h"
#include "presentation/providers/goal_setting_provider.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

// Edits bindings through the provider and checks both its answer and what reached the store. An
// update or reset returns an optional message: no value means it was accepted, text is the refusal
// shown to the player. The steps build on each other, since each accepted change alters which
// combinations are free for the next.
class TestHotkeySettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesAreCheckedSavedAndReset()
    {
        TempDir dir;
        ManualClock clock;
        StorageService storage(dir.path(), clock, nullptr);
        test::waitFor(storage.initialize());
        GoalSettingProvider provider;
        GoalSettingProvider::CoachServices services;
        services.storage = &storage;
        services.clock = &clock;
        provider.setCoachServices(services);

        // Nothing has been loaded yet, so even a free combination is refused.
        QCOMPARE(test::waitFor(provider.updateHotkeyBinding("q", { "ctrl" }, "1")).value_or(QString()),
            QStringLiteral("The hotkey was not saved. Try again."));
        test::waitFor(provider.loadHotkeyBindings());
        QVERIFY(provider.hotkeyBindings() == HotkeyBindingModel::defaultBindings());

        // Ctrl+Shift+2 is another role's default. The modifiers are given in reverse order to show
        // that order does not hide a collision.
        QCOMPARE(test::waitFor(provider.updateHotkeyBinding("2", { "shift", "ctrl" }, "1")).value_or(QString()),
            QStringLiteral("This combo is already assigned to another role."));
        // Role 1 already has this combination, so it does not collide with itself; the call
        // succeeds and writes nothing.
        QVERIFY(!test::waitFor(provider.updateHotkeyBinding("1", { "shift", "ctrl" }, "1")));
        QVERIFY(!storage.getHotkeyBindings());

        // Key and modifier are lowered in case before they are kept, so "F5" with "ALT" is stored
        // as f5 with alt.
        QVERIFY(!test::waitFor(provider.updateHotkeyBinding("F5", { "ALT" }, "4")));
        QCOMPARE(provider.hotkeyBindings()->binding("4")->key, QStringLiteral("f5"));
        const std::optional<Json> stored = storage.getHotkeyBindings();
        QVERIFY(stored);
        // Compares the exact text, so the order of the fields counts too.
        QCOMPARE(
            QString::fromStdString(stored->at("4").dump()), QStringLiteral("{\"modifiers\":[\"alt\"],\"key\":\"f5\"}"));

        // A fresh provider reads what was stored, not the defaults.
        GoalSettingProvider again;
        again.setCoachServices(services);
        test::waitFor(again.loadHotkeyBindings());
        QVERIFY(again.hotkeyBindings() == provider.hotkeyBindings());

        // Role 4 moved to Alt+F5, which freed Ctrl+Shift+4 for role 2. Role 4 therefore cannot
        // return to its default until role 2 has been reset, hence the order of the resets below.
        QVERIFY(!test::waitFor(provider.updateHotkeyBinding("4", { "ctrl", "shift" }, "2")));
        QCOMPARE(test::waitFor(provider.resetHotkeyBinding("4")).value_or(QString()),
            QStringLiteral("This combo is already assigned to another role."));
        QVERIFY(!test::waitFor(provider.resetHotkeyBinding("2")));
        QVERIFY(!test::waitFor(provider.resetHotkeyBinding("4")));
        QVERIFY(provider.hotkeyBindings() == HotkeyBindingModel::defaultBindings());
        // There is no role 6 among the defaults; resetting it reports no error.
        QVERIFY(!test::waitFor(provider.resetHotkeyBinding("6")));
    }
};

QTEST_GUILESS_MAIN(TestHotkeySettings)
#include "tst_hotkey_settings.moc"
