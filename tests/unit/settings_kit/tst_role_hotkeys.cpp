// The role hotkeys section and its key capture over a scripted source: the
// capture's key rules, the save and its refusal, the rows with their clash
// warnings, reset messages and analytics; and the printable key names the
// capture reads from the layout.

#include "native/key_label.h"
#include "presentation/screens/settings/hotkey_capture_dialog.h"
#include "presentation/screens/settings/hotkey_key_label.h"
#include "presentation/screens/settings/role_hotkeys_section_controller.h"
#include "scripted_hotkey_source.h"
#include "support/manual_clock.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// Ties a scripted source, a manual clock and an analytics record together for one test. It has to
// outlive the controllers, which are given pointers and a callback into it.
struct Rig
{
    ManualClock clock;
    // Declared after the clock because members are built in order and the source keeps a reference
    // to it.
    ScriptedSource source { clock };
    QList<QPair<QString, QVariantMap>> events;

    RoleHotkeysCollaborators collaborators()
    {
        // The order is that of the collaborator struct: source, analytics callback, clock. Events
        // are appended as they are sent, so their index shows their order.
        return { &source, [this](const QString &name, const QVariantMap &p) { events.append({ name, p }); }, &clock };
    }
};

// A press script: names separated by blanks; a trailing "-" is a release,
// a trailing "*" an auto-repeated press. Printable keys carry the name Qt's
// key alone gives (what a synthetic event reads).
QList<HotkeyCaptureDialog::Key> keys(const QString &script)
{
    static const QHash<QString, int> named {
        { "ctrl", Qt::Key_Control },
        { "shift", Qt::Key_Shift },
        { "alt", Qt::Key_Alt },
        { "meta", Qt::Key_Meta },
        { "super", Qt::Key_Super_L },
        { "enter", Qt::Key_Return },
        { "escape", Qt::Key_Escape },
        { "space", Qt::Key_Space },
        { "!", Qt::Key_Exclam },
        { "f5", Qt::Key_F5 },
        { "semicolon", Qt::Key_Semicolon },
    };
    QList<HotkeyCaptureDialog::Key> list;
    for (QString token : script.split(u' ', Qt::SkipEmptyParts)) {
        HotkeyCaptureDialog::Key key;
        // The marker is cut off before the name is looked up, so "ctrl-" is the release of the
        // same key that "ctrl" presses. A token carries one marker, as the second test is skipped
        // once the first has matched.
        if (token.endsWith(u'-')) {
            key.press = false;
            token.chop(1);
        } else if (token.endsWith(u'*')) {
            key.autoRepeat = true;
            token.chop(1);
        }
        // Qt's codes for letters and digits equal their upper-case characters, so "f" becomes 'F',
        // which is Qt::Key_F, and "2" stays '2'. A longer name that is not in the table gives 0,
        // which is no key.
        key.qtKey = named.value(token, token.size() == 1 ? token.toUpper().at(0).unicode() : 0);
        key.label = hotkeyLabelForQtKey(key.qtKey);
        list.append(key);
    }
    return list;
}

} // namespace

// Tests that need a source build their own Rig, so no bindings, calls or events pass from one test
// to the next.
class TestRoleHotkeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captureCollectsModifiersAndOneKey_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<bool>("confirmEnabled");
        QTest::addColumn<QString>("error");
        const QString unusable = HotkeyCaptureDialog::kUnusableKeyText;
        // Releasing a modifier does not take it out of the combination, so the keys can be pressed
        // one after another instead of held together.
        QTest::newRow("released modifiers stay")
            << "ctrl ctrl- shift shift- f" << QStringList { "Ctrl", "Shift", "F" } << true << QString();
        QTest::newRow("a key alone cannot be confirmed") << "f" << QStringList { "F" } << false << QString();
        // "f" alone has no modifier and cannot be confirmed, so Enter is captured like other keys
        // and takes F's place. It confirms just when the combination is complete.
        QTest::newRow("Enter while disabled is the key") << "f enter" << QStringList { "ENTER" } << false << QString();
        QTest::newRow("a modifier alone waits for a key")
            << "ctrl" << QStringList { "Ctrl", "?" } << false << QString();
        QTest::newRow("a later key replaces the first")
            << "ctrl f g" << QStringList { "Ctrl", "G" } << true << QString();
        QTest::newRow("a modifier is collected once")
            << "ctrl ctrl shift ctrl f" << QStringList { "Ctrl", "Shift", "F" } << true << QString();
        QTest::newRow("meta shows as Cmd") << "meta f5" << QStringList { "Cmd", "F5" } << true << QString();
        QTest::newRow("the Super key is meta") << "super a" << QStringList { "Cmd", "A" } << true << QString();
        QTest::newRow("a blank key is ignored") << "ctrl space" << QStringList { "Ctrl", "?" } << false << QString();
        QTest::newRow("auto-repeats are ignored") << "ctrl f g*" << QStringList { "Ctrl", "F" } << true << QString();
        QTest::newRow("Shift+1 is the digit") << "shift !" << QStringList { "Shift", "1" } << true << QString();
        // The refused key still shows as a chip, so the user sees what was pressed, but the dialog
        // cannot be confirmed until another key replaces it.
        QTest::newRow("a key the system cannot grab")
            << "ctrl semicolon" << QStringList { "Ctrl", ";" } << false << unusable;
        QTest::newRow("a usable key after it clears the message")
            << "ctrl semicolon k" << QStringList { "Ctrl", "K" } << true << QString();
        QTest::newRow("nothing pressed") << "" << QStringList {} << false << QString();
    }

    void captureCollectsModifiersAndOneKey()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, chips);
        QFETCH(bool, confirmEnabled);
        QFETCH(QString, error);
        Rig rig;
        HotkeyCaptureDialog dialog(rig.collaborators());
        dialog.setPosition(QStringLiteral("1"));
        dialog.setRoleName(QStringLiteral("Carry"));
        QSignalSpy closes(&dialog, &HotkeyCaptureDialog::closeRequested);
        for (const HotkeyCaptureDialog::Key &key : keys(script))
            QVERIFY(dialog.handleKey(key));
        // The loop above also asks that handleKey() return true for keys that change nothing, such
        // as the blank, a release or an auto-repeat: the dialog takes them so that nothing behind
        // it reacts.
        QCOMPARE(dialog.chips(), chips);
        QCOMPARE(dialog.confirmEnabled(), confirmEnabled);
        QCOMPARE(dialog.errorText(), error);
        // No script contains Escape, and where Enter occurs the dialog cannot be confirmed, so a
        // close here would be wrong in any row.
        QCOMPARE(closes.count(), 0);
        QVERIFY(!rig.source.calls.join(u' ').contains(QStringLiteral("update")));
    }

    void escapeClosesAndEnterConfirmsOnlyWhenEnabled()
    {
        Rig rig;
        HotkeyCaptureDialog dialog(rig.collaborators());
        dialog.setPosition(QStringLiteral("4"));
        dialog.setRoleName(QStringLiteral("Soft Support"));
        // The title lowers the second word of the role name, "Soft Support" to "Soft support".
        QCOMPARE(dialog.title(), QStringLiteral("Set hotkey for Soft support"));
        QSignalSpy closes(&dialog, &HotkeyCaptureDialog::closeRequested);
        for (const auto &key : keys("alt shift f5 enter"))
            dialog.handleKey(key);
        // The Enter in the script started the save inside handleKey(), so the label has changed
        // before the clock moves. The button is disabled meanwhile, which keeps a second press
        // from saving twice.
        QCOMPARE(dialog.confirmLabel(), QStringLiteral("Saving…"));
        QVERIFY(!dialog.confirmEnabled());
        rig.clock.advance(100ms);
        // The source gets lower-case names, with the modifiers in the order they were pressed; the
        // chips' spelling is for display.
        QCOMPARE(rig.source.calls, QStringList { QStringLiteral("update 4 alt,shift f5") });
        QCOMPARE(closes.count(), 1);
        // The argument tells the owner how the dialog ended: true after a save, false for the
        // Escape further down.
        QCOMPARE(closes.first().first(), QVariant(true));
        QCOMPARE(rig.events.last().first, QStringLiteral("b_hotkey_confirm"));
        QCOMPARE(rig.events.last().second, (QVariantMap { { "position", "4" } }));

        HotkeyCaptureDialog other(rig.collaborators());
        QSignalSpy otherCloses(&other, &HotkeyCaptureDialog::closeRequested);
        // Ctrl+F could be confirmed, yet Escape discards it instead of becoming the key.
        for (const auto &key : keys("ctrl f escape"))
            other.handleKey(key);
        QCOMPARE(otherCloses.count(), 1);
        QCOMPARE(otherCloses.first().first(), QVariant(false));
        rig.clock.advance(1s);
        // The one call is the first dialog's update; Escape added none.
        QCOMPARE(rig.source.calls.size(), 1);
    }

    void aRefusedSaveKeepsTheDialogWithTheMessageAndShakesOnce()
    {
        Rig rig;
        rig.source.refusal = QStringLiteral("This combo is already assigned to another role.");
        // comboKey() puts the modifiers in one order here and in the lookup, so the entry is found
        // whichever modifier was pressed first.
        rig.source.dotaBindings.insert(ScriptedSource::comboKey("2", { "ctrl", "shift" }), "Select Hero");
        HotkeyCaptureDialog dialog(rig.collaborators());
        dialog.setPosition(QStringLiteral("1"));
        QSignalSpy closes(&dialog, &HotkeyCaptureDialog::closeRequested);
        for (const auto &key : keys("ctrl shift 2"))
            dialog.handleKey(key);
        // The clash is known before the save, which makes it visible below that the refusal's
        // message replaces it.
        QVERIFY(!dialog.clashText().isEmpty());
        dialog.confirm();
        QVERIFY(dialog.saving());
        rig.clock.advance(100ms);
        QCOMPARE(closes.count(), 0);
        QVERIFY(!dialog.saving());
        QCOMPARE(dialog.errorText(), *rig.source.refusal);
        // The error takes the clash warning's place; the combination stays.
        QVERIFY(dialog.clashText().isEmpty());
        // A counter and not a flag, so a view can tell one refusal from the next even when the
        // message is the same.
        QCOMPARE(dialog.shakeCount(), 1);
        QCOMPARE(dialog.chips(), (QStringList { "Ctrl", "Shift", "2" }));
        // The same combination can be confirmed again, as the refusal does not mark the key as
        // unusable.
        QVERIFY(dialog.confirmEnabled());
        QCOMPARE(dialog.confirmLabel(), QStringLiteral("Confirm"));
    }

    void aClashWarnsAtTheKeyPressAndStillSaves()
    {
        Rig rig;
        rig.source.dotaBindings.insert(ScriptedSource::comboKey("q", { "ctrl", "alt" }), "Attack Move");
        HotkeyCaptureDialog dialog(rig.collaborators());
        dialog.setPosition(QStringLiteral("2"));
        // Pressed as Alt, Ctrl but registered as Ctrl, Alt; the sorted lookup key "alt+ctrl+q" is
        // the same for both.
        for (const auto &key : keys("alt ctrl q"))
            dialog.handleKey(key);
        QCOMPARE(dialog.clashAction(), std::optional<QString>(QStringLiteral("Attack Move")));
        QCOMPARE(dialog.clashText(),
            QStringLiteral("This combo conflicts with Dota 2's Attack Move. It will still work, but both actions will "
                           "trigger in-game."));
        QCOMPARE(rig.events.size(), 1);
        QCOMPARE(rig.events.first().first, QStringLiteral("b_hotkey_collision_warning_shown"));
        QCOMPARE(rig.events.first().second, (QVariantMap { { "position", "2" }, { "action", "Attack Move" } }));
        // A modifier after the key does not ask again.
        dialog.handleKey(keys("shift").first());
        // Alt+Ctrl+Shift+Q is not in the game's table, so a new lookup would have cleared the
        // action. It is still set because the lookup belongs to the press of the main key.
        QCOMPARE(dialog.clashAction(), std::optional<QString>(QStringLiteral("Attack Move")));
        QCOMPARE(dialog.modifiers(), (QStringList { "alt", "ctrl", "shift" }));
        // A clash is a warning and does not disable the button, unlike a key that cannot be
        // grabbed.
        QVERIFY(dialog.confirmEnabled());
        // A new key without a clash clears it.
        dialog.handleKey(keys("w").first());
        QVERIFY(!dialog.clashAction());
    }

    void anAnswerAfterTheDialogClosedChangesNothing()
    {
        Rig rig;
        HotkeyCaptureDialog dialog(rig.collaborators());
        dialog.setPosition(QStringLiteral("3"));
        QSignalSpy closes(&dialog, &HotkeyCaptureDialog::closeRequested);
        for (const auto &key : keys("ctrl k"))
            dialog.handleKey(key);
        dialog.confirm();
        // The update is already waiting and will succeed at 100 ms. After dismissed() that success
        // may neither ask for a close nor record a confirm event, as the dialog is gone for the
        // user.
        dialog.dismissed();
        rig.clock.advance(100ms);
        QCOMPARE(closes.count(), 0);
        QVERIFY(rig.events.isEmpty());
    }

    void keyEventsOfTheWatchedItemAreAllTaken()
    {
        Rig rig;
        HotkeyCaptureDialog dialog(rig.collaborators());
        QObject item;
        // The dialog watches this object's events, so a plain QObject without a window is enough
        // to receive the keys.
        dialog.setKeyTarget(&item);
        // Shift+1 as Qt delivers it, without a native scan code.
        QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QKeyEvent one(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"));
        QKeyEvent other(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier);
        for (QKeyEvent *event : { &shift, &one, &release })
            QVERIFY(QCoreApplication::sendEvent(&item, event) || event->isAccepted());
        // The "!" press is read back as the digit "1", and the release that follows does not
        // disturb it.
        QCOMPARE(dialog.chips(), (QStringList { "Shift", "1" }));
        QObject elsewhere;
        QCoreApplication::sendEvent(&elsewhere, &other);
        // K was sent to an object that is not watched; had it reached the dialog, the key would
        // now be "k".
        QCOMPARE(dialog.key(), std::optional<QString>(QStringLiteral("1")));
    }

    void sectionRowsFollowTheBindingsAndTheCoach()
    {
        Rig rig;
        // Three positions are bound, so the section shows three rows and does not fill in the
        // missing ones. They come in order of position, which puts position 4 at index 1.
        rig.source.model = HotkeyBindingModel({ { "1", { { "ctrl", "shift" }, "1" } },
            { "4", { { "meta", "shift" }, "f5" } }, { "5", { { "alt" }, "q" } } });
        rig.source.dotaBindings.insert(ScriptedSource::comboKey("q", { "alt" }), "Quick Buy");
        RoleHotkeysSectionController section(rig.collaborators());
        QCOMPARE(section.description(), RoleHotkeysSectionController::kRunningText);
        const QVariantList rows = section.rows();
        QCOMPARE(rows.size(), 3);
        const QVariantMap soft = rows.at(1).toMap();
        QCOMPARE(soft.value("label").toString(), QStringLiteral("Soft support"));
        // The row carries two spellings: label is for display, while roleName keeps the capitals
        // that the dialog's title and the analytics start from.
        QCOMPARE(soft.value("roleName").toString(), QStringLiteral("Soft Support"));
        QCOMPARE(soft.value("tokens").toStringList(), (QStringList { "Cmd", "Shift", "F5" }));
        QCOMPARE(soft.value("clash").toString(), QString());
        QCOMPARE(rows.at(2).toMap().value("clash").toString(), role_hotkeys::clashSentence("Quick Buy"));
        QVERIFY(rows.at(0).toMap().value("enabled").toBool());

        // The warning goes with the game's binding, the buttons with the coach.
        rig.source.dotaBindings.clear();
        rig.source.running = false;
        // The fields were changed without a signal, so this works because rows() asks the source
        // again on each call.
        QCOMPARE(section.rows().at(2).toMap().value("clash").toString(), QString());
        for (const QVariant &row : section.rows())
            QVERIFY(!row.toMap().value("enabled").toBool());
        QCOMPARE(section.description(), RoleHotkeysSectionController::kOfflineText);
        // With the coach away edit() answers false, so the page knows not to open the dialog, and
        // reset() does nothing. Neither records an event, as the two checks below show.
        QVERIFY(!section.edit("1"));
        section.reset("1");
        rig.clock.advance(1s);
        QVERIFY(rig.events.isEmpty());
        QVERIFY(rig.source.calls.isEmpty());
    }

    void openingLoadsInOrderAndStopsOnceClosed()
    {
        Rig rig;
        RoleHotkeysSectionController section(rig.collaborators());
        QVERIFY(!section.loaded());
        QVERIFY(section.rows().isEmpty());
        section.open();
        // The three loads run one after another at 100 ms each, which makes 300 ms; a load begins
        // when the one before it has answered.
        rig.clock.advance(300ms);
        QCOMPARE(rig.source.calls, (QStringList { "bindings", "keybinds", "detected" }));
        QVERIFY(section.loaded());
        // The source had no model, so the first load supplied the default bindings, with five
        // positions.
        QCOMPARE(section.rows().size(), 5);

        Rig other;
        RoleHotkeysSectionController closed(other.collaborators());
        closed.open();
        // The first load has begun inside open() and cannot be taken back. The section checks
        // after its answer whether it was closed, so the second and third do not start even though
        // 1 s would cover them.
        closed.close();
        other.clock.advance(1s);
        QCOMPARE(other.source.calls, QStringList { "bindings" });
    }

    void resetReportsOnTheResultLine()
    {
        Rig rig;
        rig.source.model = HotkeyBindingModel::defaultBindings();
        RoleHotkeysSectionController section(rig.collaborators());
        QVERIFY(section.edit("3"));
        // The edit above just records its event, as opening the dialog is left to the caller; the
        // reset calls the source as well.
        section.reset("5");
        // Both events are present before the clock moves, so they record the user's request and
        // not whether the source accepted it.
        QCOMPARE(rig.events.at(0).first, QStringLiteral("b_hotkey_edit"));
        QCOMPARE(rig.events.at(0).second, (QVariantMap { { "position", "3" }, { "role", "Offlane" } }));
        QCOMPARE(rig.events.at(1).first, QStringLiteral("b_hotkey_reset"));
        QCOMPARE(rig.events.at(1).second, (QVariantMap { { "position", "5" }, { "role", "Hard Support" } }));
        rig.clock.advance(100ms);
        QCOMPARE(section.resultLine()->text(), QStringLiteral("Hard support hotkey reset"));
        QCOMPARE(section.resultLine()->color(), ResultLineController::kMutedColor);
        rig.clock.advance(2s);
        QVERIFY(!section.resultLine()->shown());

        rig.source.refusal = QStringLiteral("This combo is already assigned to another role.");
        section.reset("4");
        rig.clock.advance(100ms);
        // The source's own message is shown unchanged, in the error colour, in place of the
        // success text.
        QCOMPARE(section.resultLine()->text(), *rig.source.refusal);
        QCOMPARE(section.resultLine()->color(), ResultLineController::kErrorColor);

        // An answer after the section closed shows nothing.
        rig.clock.advance(2s);
        // The error line has timed out by now, and the refusal is still set. If the closed section
        // handled this answer, the line would appear again and the last check would fail.
        section.reset("2");
        section.close();
        rig.clock.advance(100ms);
        QVERIFY(!section.resultLine()->shown());
    }

    void keyNamesFromTheLayoutTables()
    {
        // A keycode row of a US mapping: "1" unshifted, "!" with Shift.
        const std::uint32_t table[] = { 0x0, 0x0, 0x31, 0x21, 0x71, 0x51 };
        // With two entries per keycode and 8 as the first keycode, keycode 9 starts at index (9 -
        // 8) * 2 = 2, which holds 0x31. Keycode 11 would start at index 6, past the end, and 7
        // lies below the first; both give 0 instead of reading outside the table.
        QCOMPARE(native::unshiftedKeysym(table, 2, 8, 9), 0x31u);
        QCOMPARE(native::unshiftedKeysym(table, 2, 8, 10), 0x71u);
        QCOMPARE(native::unshiftedKeysym(table, 2, 8, 11), 0u);
        QCOMPARE(native::unshiftedKeysym(table, 2, 8, 7), 0u);
        // Left and right modifiers share one name, so a binding does not depend on the side.
        // Letters come out in lower case even from an upper-case keysym, and an unknown keysym
        // gives an empty name.
        const QList<QPair<std::uint32_t, std::string>> keysyms {
            { 0x31, "1" },
            { 0x41, "a" },
            { 0x71, "q" },
            { 0x3b, ";" },
            { 0x20, " " },
            { 0xffc2, "f5" },
            { 0xffd5, "f24" },
            { 0xff0d, "enter" },
            { 0xffe3, "ctrl" },
            { 0xffe4, "ctrl" },
            { 0xffeb, "meta" },
            { 0xffe7, "meta" },
            { 0xffb1, "numpad1" },
            { 0xff9c, "numpad" },
            { 0xff52, "arrowup" },
            { 0x10000ff, "" },
        };
        for (const auto &[keysym, name] : keysyms)
            QVERIFY2(native::keyLabelForKeysym(keysym) == name, qPrintable(QString::number(keysym, 16)));
        // The second value is the character that the layout gives for the key, or 0 for none.
        // Keypad keys are named from the key code first, so 0x61 is "numpad1" although its
        // character is '1'. A set top bit, as in the 0xde entry, is ignored and the character
        // below it is used.
        const QList<std::tuple<std::uint32_t, std::uint32_t, std::string>> virtualKeys {
            { 0x31, '1', "1" },
            { 0x41, 'A', "a" },
            { 0x74, 0, "f5" },
            { 0x5b, 0, "meta" },
            { 0xa3, 0, "ctrl" },
            { 0xba, ';', ";" },
            { 0xde, 0x80000000u | '\'', "'" },
            { 0x61, '1', "numpad1" },
            { 0xff, 0, "" },
        };
        for (const auto &[vk, layoutChar, name] : virtualKeys)
            QVERIFY2(native::keyLabelForVirtualKey(vk, layoutChar) == name, qPrintable(QString::number(vk, 16)));
        // Without a layout to ask, Qt's key: shifted digits are read back.
        QCOMPARE(hotkeyLabelForQtKey(Qt::Key_Exclam), QStringLiteral("1"));
        // The digits are read back by the US arrangement, where ")" is on the 0 key.
        QCOMPARE(hotkeyLabelForQtKey(Qt::Key_ParenRight), QStringLiteral("0"));
        // The key code is the same as for the digit in the top row; the keypad modifier alone
        // tells them apart.
        QCOMPARE(hotkeyLabelForQtKey(Qt::Key_1, Qt::KeypadModifier), QStringLiteral("numpad1"));
        QCOMPARE(hotkeyLabelForQtKey(Qt::Key_Super_R), QStringLiteral("meta"));
        QCOMPARE(hotkeyLabelForQtKey(Qt::Key_F12), QStringLiteral("f12"));
        // Having a name is not enough to be bound: the keypad key has a label, but the conversion
        // for hotkeys rejects it.
        QVERIFY(!convertHotkeyKey(QStringLiteral("numpad1")));
    }
};

// No window is opened and key events are sent straight to objects, so a core application without a
// GUI is enough.
QTEST_GUILESS_MAIN(TestRoleHotkeys)
#include "tst_role_hotkeys.moc"
