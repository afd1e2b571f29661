// The role hotkeys' own data: the stored JSON under hostile input, equality
// that ignores modifier order, the shown tokens and the key table.

#include "core/services/hotkeys/hotkey_binding_model.h"
#include "native/global_hotkeys.h"

#include <QTest>

using namespace quorvalis;

namespace {
Json parse(const char *text)
{
    return Json::parse(text);
}
} // namespace

// Qt Test runs each private slot as one test. A slot named with the suffix _data fills the table
// for its partner, which then runs once per row, so the names in QFETCH must match the column
// names and types declared there.
class TestHotkeyBindings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsAreCtrlShiftDigit()
    {
        const HotkeyBindingModel model = HotkeyBindingModel::defaultBindings();
        QCOMPARE(model.bindings().size(), 5);
        // Comparing the dumped text pins the order as well as the values: roles 1 to 5, modifiers
        // before key, ctrl before shift.
        QCOMPARE(QString::fromStdString(model.toJson().dump()),
            QStringLiteral("{\"hotkey_bindings\":{\"1\":{\"modifiers\":[\"ctrl\",\"shift\"],\"key\":\"1\"},"
                           "\"2\":{\"modifiers\":[\"ctrl\",\"shift\"],\"key\":\"2\"},"
                           "\"3\":{\"modifiers\":[\"ctrl\",\"shift\"],\"key\":\"3\"},"
                           "\"4\":{\"modifiers\":[\"ctrl\",\"shift\"],\"key\":\"4\"},"
                           "\"5\":{\"modifiers\":[\"ctrl\",\"shift\"],\"key\":\"5\"}}}"));
    }

    void storedJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("roundTrip");
        // The input puts role 3 first and its key before its modifiers. The expected text runs
        // role 1 then 3, modifiers first, with ALT, F5 and Ctrl in lower case.
        QTest::addRow("roles 1 and 3, out of order, upper case")
            << "{\"hotkey_bindings\":{\"3\":{\"key\":\"F5\",\"modifiers\":[\"ALT\"]},\"1\":{\"modifiers\":[\"Ctrl\"],"
               "\"key\":\"q\"}}}"
            << true
            << "{\"1\":{\"modifiers\":[\"ctrl\"],\"key\":\"q\"},\"3\":{\"modifiers\":[\"alt\"],\"key\":\"f5\"}}";
        // Roles 0 and 6 lie just outside 1 to 5, while 2 and 4 are in range but hold a text and a
        // list instead of an object. None of them leaves an entry, and the read still succeeds.
        QTest::addRow("unknown roles and malformed ones ignored")
            << "{\"hotkey_bindings\":{\"0\":{\"key\":\"a\"},\"6\":{\"key\":\"b\"},\"2\":\"ctrl+2\",\"4\":[1]}}" << true
            << "{}";
        // The role stays in the model with an empty key instead of being dropped, and absent
        // modifiers become an empty list.
        QTest::addRow("missing or null key is empty")
            << "{\"hotkey_bindings\":{\"1\":{\"modifiers\":[\"ctrl\"]},\"2\":{\"key\":null}}}" << true
            << "{\"1\":{\"modifiers\":[\"ctrl\"],\"key\":\"\"},\"2\":{\"modifiers\":[],\"key\":\"\"}}";
        QTest::addRow("modifiers not a list") << "{\"hotkey_bindings\":{\"1\":{\"modifiers\":\"ctrl\",\"key\":\"1\"}}}"
                                              << true << "{\"1\":{\"modifiers\":[],\"key\":\"1\"}}";
        QTest::addRow("non-text modifier as text") << "{\"hotkey_bindings\":{\"1\":{\"modifiers\":[7],\"key\":\"1\"}}}"
                                                   << true << "{\"1\":{\"modifiers\":[\"7\"],\"key\":\"1\"}}";
        // A number is tolerated as a modifier but not as the key: here fromJson gives no model at
        // all, not just one role fewer.
        QTest::addRow("numeric key fails the read") << "{\"hotkey_bindings\":{\"1\":{\"key\":1}}}" << false << "";
        QTest::addRow("no hotkey_bindings") << "{\"bindings\":{}}" << true << "{}";
        QTest::addRow("hotkey_bindings not an object") << "{\"hotkey_bindings\":[1,2]}" << true << "{}";
    }
    void storedJson()
    {
        QFETCH(QString, json);
        QFETCH(bool, readable);
        QFETCH(QString, roundTrip);
        const std::optional<HotkeyBindingModel> model = HotkeyBindingModel::fromJson(parse(json.toUtf8().constData()));
        // A mismatch here returns from the slot, so the dereference below is reached only when a
        // model exists.
        QCOMPARE(model.has_value(), readable);
        if (readable)
            QCOMPARE(QString::fromStdString(model->rolesJson().dump()), roundTrip);
    }

    void equalityIgnoresModifierOrder()
    {
        const SingleHotkey a { { "ctrl", "shift" }, "2" };
        const SingleHotkey b { { "shift", "ctrl" }, "2" };
        QVERIFY(a == b);
        // Values that compare equal must hash alike, or a hashed container would hold the same
        // hotkey twice.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == SingleHotkey { { "ctrl" }, "2" }));
        QVERIFY(!(a == SingleHotkey { { "ctrl", "shift" }, "3" }));
        const HotkeyBindingModel defaults = HotkeyBindingModel::defaultBindings();
        const HotkeyBindingModel changed = defaults.copyWithBinding("2", SingleHotkey { { "alt" }, "q" });
        // Replacing role 2 keeps it at index 1, between its neighbours; the binding is not moved
        // to the end.
        QCOMPARE(changed.bindings().at(1).first, QStringLiteral("2"));
        QVERIFY(!(changed == defaults));
        // b lists shift before ctrl, so equality of whole models must ignore modifier order too.
        QVERIFY(defaults.copyWithBinding("2", b) == defaults);
        // A role not yet present is appended, not sorted in: after 4 and then 1 are added, 1 is
        // last.
        const HotkeyBindingModel grown = HotkeyBindingModel().copyWithBinding("4", a).copyWithBinding("1", a);
        QCOMPARE(grown.bindings().last().first, QStringLiteral("1"));
    }

    void displayTokens()
    {
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE(
            (SingleHotkey { { "meta", "shift" }, "f5" }.toDisplayTokens()), (QStringList { "Cmd", "Shift", "F5" }));
        // Both meta and cmd show as Cmd. A modifier without a label of its own is shown in upper
        // case, as is the key.
        QCOMPARE((SingleHotkey { { "cmd", "alt", "hyper" }, "space" }.toDisplayTokens()),
            (QStringList { "Cmd", "Alt", "HYPER", "SPACE" }));
    }

    void keyTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::addColumn<uint>("keysym");
        QTest::addColumn<uint>("virtualKey");
        QTest::addRow("digit") << "7" << true << 0x37u << 0x37u;
        // The keysym is that of the lower-case letter, 0x71, and the virtual key that of the
        // upper-case one, 0x51, whatever the case of the name.
        QTest::addRow("letter") << "Q" << true << 0x71u << 0x51u;
        QTest::addRow("F1") << "f1" << true << 0xffbeu << 0x70u;
        // Function keys count up from F1: 23 steps on, 0xffbe becomes 0xffd5 and 0x70 becomes
        // 0x87.
        QTest::addRow("F24") << "F24" << true << 0xffd5u << 0x87u;
        QTest::addRow("F25") << "f25" << false << 0u << 0u;
        // A leading zero is refused, so each function key has a single spelling apart from case.
        QTest::addRow("F01") << "f01" << false << 0u << 0u;
        QTest::addRow("esc") << "esc" << true << 0xff1bu << 0x1bu;
        QTest::addRow("up") << "up" << true << 0xff52u << 0x26u;
        QTest::addRow("numpad key") << "numpad1" << false << 0u << 0u;
        QTest::addRow("punctuation") << "," << false << 0u << 0u;
        QTest::addRow("empty") << "" << false << 0u << 0u;
    }
    void keyTable()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QFETCH(uint, keysym);
        QFETCH(uint, virtualKey);
        const std::optional<HotkeyKey> key = convertHotkeyKey(name);
        QCOMPARE(key.has_value(), known);
        // The zeros in the rows of unknown names are fillers and are not compared.
        if (known) {
            QCOMPARE(uint(key->x11Keysym), keysym);
            QCOMPARE(uint(key->windowsVirtualKey), virtualKey);
        }
    }

    void modifierTable()
    {
        QStringList unknown;
        // An unknown modifier does not fail the conversion: it is reported through the list, and
        // the bits of the others are still returned.
        const std::uint32_t bits = convertHotkeyModifiers({ "Ctrl", "meta", "super", "alt" }, &unknown);
        QCOMPARE(bits, std::uint32_t(native::kHotkeyControl | native::kHotkeyMeta | native::kHotkeyAlt));
        QCOMPARE(unknown, QStringList { "super" });
        QCOMPARE(roleNameForPosition(4), QStringLiteral("Soft Support"));
        QVERIFY(roleNameForPosition(6).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHotkeyBindings)
#include "tst_hotkey_bindings.moc"
