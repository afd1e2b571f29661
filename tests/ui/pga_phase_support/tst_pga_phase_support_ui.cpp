// The saves box of the soft support's mid game drawn through the phase leaf
// at 1440 x 900 and 1280 x 800: the saves figure in the good colour, tags 6 px
// apart wrapping inside the box, the line shown when nothing was bought, and
// a hostile record (a megabyte item name, int64's minimum, thousands of
// purchases) drawn without a crash or a binding loop. Screenshots go to
// build/screenshots.
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/pga_detail/phase_views/support/soft_support_phases_view.h"
#include "support/log_capture.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_detail/debrief_sheet.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <limits>

// Hand-made save records go through SoftSupportPhasesView::_savesBlock and on to a QML sheet in a
// real QQuickView, and the checks read geometry, properties and pixels back from items found by
// object name. show puts a new view in m_view, which item and shoot dereference, so it has to run
// before them; cleanup drops the view again. Both tests start their LogCapture ahead of show, so
// that warnings raised while the sheet loads are counted too. The macro pulls in the statically
// linked QML plugin, which nothing else here refers to by symbol.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// fromRgba reads the value as AARRGGBB, so this is 44D37A at full opacity.
const QColor kGood = QColor::fromRgba(0xFF44D37A);

// landed and bought are independent: the count is stored as given and never derived from the list,
// which lets a fixture have two saves landed and nothing bought.
SaveItemsOnAllies saves(qint64 landed, const QList<std::pair<QString, qint64>> &bought)
{
    SaveItemsOnAllies record;
    record.items_used_on_allies_count = landed;
    for (const auto &[name, time] : bought)
        record.items_purchased.push_back(SaveItemPurchased { QStringLiteral("item_x"), name, time });
    return record;
}

// The order matters, since the test addresses the boxes as leaf-0 to leaf-2: a named purchase
// beside a nameless one at time 0, then no purchases, then sixteen.
QVariantList fixtureBoxes()
{
    QList<std::pair<QString, qint64>> many;
    for (const char *name : { "Glimmer Cape", "Force Staff", "Lotus Orb", "Aeon Disk", "Pipe of Insight", "Solar Crest",
             "Ghost Scepter", "Mekansm", "Guardian Greaves", "Holy Locket", "Eul's Scepter", "Blink Dagger",
             "Aether Lens", "Urn of Shadows", "Spirit Vessel", "Arcane Boots" })
        many.append({ QString::fromLatin1(name), 600 + 45 * many.size() });
    return {
        SoftSupportPhasesView::_savesBlock(saves(2, { { "Glimmer Cape", 725 }, { "", 0 } })).toVariant(),
        SoftSupportPhasesView::_savesBlock(saves(2, {})).toVariant(),
        SoftSupportPhasesView::_savesBlock(saves(7, many)).toVariant(),
    };
}

} // namespace

class TestPgaPhaseSupportUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQuickView> m_view;

    // A missing item ends the whole process through qFatal, so callers may use the result without
    // a null check. Without a parent the search starts at the view's root; with several leaves on
    // the sheet, names such as support-saves repeat and need the parent.
    QQuickItem *item(const QString &name, QQuickItem *in = nullptr) const
    {
        QQuickItem *found = sheet_probe::findItem(in ? in : m_view->rootObject(), name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }

    // Counts up from 0 and stops at the first index without an item, so the list is in index order
    // and neighbours in it are consecutive tags. A box without tags gives an empty list.
    QList<QQuickItem *> tags(QQuickItem *box) const
    {
        QList<QQuickItem *> out;
        for (int i = 0;; ++i) {
            QQuickItem *tag = sheet_probe::findItem(box, QStringLiteral("support-saves-tag-%1").arg(i));
            if (!tag)
                return out;
            out << tag;
        }
    }

    bool show(QSize window, qreal innerWidth, const QVariantList &blocks)
    {
        // The initial properties must be set before setSource, which creates the root object;
        // later they would not take part in its first bindings. The engine is configured ahead of
        // the load for the same reason.
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(window);
        m_view->setInitialProperties(
            { { QStringLiteral("innerWidth"), innerWidth }, { QStringLiteral("blocks"), blocks } });
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_SUPPORT_SHEET_QML)));
        if (m_view->status() != QQuickView::Ready) {
            qWarning() << m_view->errors();
            return false;
        }
        m_view->show();
        return QTest::qWaitForWindowExposed(m_view.get());
    }

    QImage shoot(const QString &name) { return debrief_sheet::grabSaved(*m_view, name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
    }

    // Qt Test runs this after each data row as well, so no view outlives the row that made it.
    void cleanup() { m_view.reset(); }

    void savesBoxAtDesignSizes_data()
    {
        // Both rows leave the same 176 beside the box: 1440 - 1264 and 1280 - 1104.
        QTest::addColumn<QSize>("window");
        QTest::addColumn<qreal>("innerWidth");

        // The scorecard's inner width at each size, less a panel's padding.
        QTest::addRow("1440x900") << QSize(1440, 900) << 1264.0;
        QTest::addRow("1280x800") << QSize(1280, 800) << 1104.0;
    }

    void savesBoxAtDesignSizes()
    {
        QFETCH(QSize, window);
        QFETCH(qreal, innerWidth);
        test::LogCapture log;
        QVERIFY(show(window, innerWidth, fixtureBoxes()));
        const QImage image
            = shoot(QStringLiteral("phase_support_saves_%1x%2").arg(window.width()).arg(window.height()));

        for (int i = 0; i < 3; ++i) {
            QQuickItem *leaf = item(QStringLiteral("leaf-%1").arg(i));
            QQuickItem *box = item(QStringLiteral("support-saves"), leaf);
            QCOMPARE(box->width(), innerWidth);
            QVERIFY(box->height() > 40);
            // The saves landed figure is drawn in the good colour.
            QQuickItem *count = item(QStringLiteral("support-saves-count"), box);
            // Checks the grabbed pixels and not a colour property: more than ten within the
            // tolerance of 40 must lie in the figure's own rectangle.
            QVERIFY2(sheet_probe::pixelsNear(image, sheet_probe::sceneRect(count), kGood, 40) > 10,
                qPrintable(QStringLiteral("box %1").arg(i)));

            const QRectF boxRect = sheet_probe::sceneRect(box);
            const QList<QQuickItem *> drawn = tags(box);
            QQuickItem *emptyLine = item(QStringLiteral("support-saves-empty"), box);
            // The line exists in all three boxes and only its visibility changes, so it must be
            // hidden exactly when there are tags.
            QCOMPARE(emptyLine->isVisible(), drawn.isEmpty());
            for (QQuickItem *tag : drawn) {
                // Every tag inside the box, below its heading, never on the figure.
                const QRectF r = sheet_probe::sceneRect(tag);
                QVERIFY(boxRect.adjusted(12, 12, -12, -12).contains(r));
                QVERIFY(r.left() >= sheet_probe::sceneRect(count).right() + 16);
            }
            for (qsizetype t = 1; t < drawn.size(); ++t) {
                const QRectF before = sheet_probe::sceneRect(drawn[t - 1]);
                const QRectF r = sheet_probe::sceneRect(drawn[t]);
                // An equal top means the same row, where the gap is measured sideways: a tag
                // ending at 300 puts the next at 306. Otherwise the tag has wrapped, and the gap
                // is measured down from the bottom of the tag before it.
                if (qFuzzyCompare(r.top(), before.top()))
                    QCOMPARE(r.left() - before.right(), 6.0);
                else
                    QCOMPARE(r.top() - before.bottom(), 6.0);
            }
        }
        // 725 seconds are 12 * 60 + 5, hence 12:05.
        QCOMPARE(item(QStringLiteral("support-saves-tag-0"), item(QStringLiteral("leaf-0")))->property("modelData"),
            QVariant(QString::fromUtf8("Glimmer Cape · 12:05")));
        // Sixteen purchases at either width take more than one row.
        const QList<QQuickItem *> many = tags(item(QStringLiteral("leaf-2")));
        QCOMPARE(many.size(), 16);
        QVERIFY(sheet_probe::sceneRect(many.last()).top() > sheet_probe::sceneRect(many.first()).bottom());
        QVERIFY(log.lines().filter(QStringLiteral("Binding loop")).isEmpty());
        // Wider than the check above it: no captured line may mention SupportSavesBlock at all,
        // whatever the message.
        QVERIFY2(
            log.lines().filter(QStringLiteral("SupportSavesBlock")).isEmpty(), qPrintable(log.lines().join(u'\n')));
    }

    void hostileSavesBoxDraws()
    {
        // 1 << 20 is 1,048,576 characters, paired with the largest time an int64 holds; the loop
        // brings the list to 5001 purchases.
        QList<std::pair<QString, qint64>> bought { { QString(1 << 20, u'W'), std::numeric_limits<qint64>::max() } };
        for (int i = 0; i < 5000; ++i)
            bought.append({ QStringLiteral("Glimmer Cape"), 1 });
        SaveItemsOnAllies record = saves(std::numeric_limits<qint64>::min(), bought);
        // A megabyte name reaching the box as it is, past the builder's cut.
        QVariantMap raw = SoftSupportPhasesView::_savesBlock(record).toVariant();
        // toList returns a copy, so the changed list has to be inserted into the map again or the
        // long name would never reach the sheet.
        QVariantList rawTags = raw.value(QStringLiteral("tags")).toList();
        rawTags[0] = QString(1 << 20, u'M');
        raw.insert(QStringLiteral("tags"), rawTags);

        test::LogCapture log;
        QVERIFY(show(QSize(1280, 800), 1104.0, { raw, SoftSupportPhasesView::_savesBlock(record).toVariant() }));
        shoot(QStringLiteral("phase_support_saves_hostile"));
        for (const char *leaf : { "leaf-0", "leaf-1" }) {
            QQuickItem *box = item(QStringLiteral("support-saves"), item(QString::fromLatin1(leaf)));
            // The smallest int64 has no positive counterpart, so code that negates it to format
            // the digits would overflow; the text must carry the full figure.
            QCOMPARE(item(QStringLiteral("support-saves-count"), box)->property("text"),
                QVariant(QStringLiteral("-9223372036854775808")));
            QQuickItem *first = item(QStringLiteral("support-saves-tag-0"), box);
            // Only the first tag is measured, as it holds the oversized name in both boxes and
            // must still fit inside.
            QVERIFY(sheet_probe::sceneRect(box).contains(sheet_probe::sceneRect(first)));
        }
        QVERIFY(log.lines().filter(QStringLiteral("Binding loop")).isEmpty());
    }
};

// The .moc include after it is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestPgaPhaseSupportUi)
#include "tst_pga_phase_support_ui.moc"
