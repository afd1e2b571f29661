// The editor's icons as the image provider draws them: every outline is a
// valid picture that fills its square in exactly the colour asked for, the
// y-up outlines come out the right way up, and other names fall back to the
// icon font's glyph at the same size and colour.
#include "core/theme/font_registry.h"
#include "presentation/screens/coach_callouts/icon/callout_icon.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QSvgRenderer>
#include <QTest>

using namespace quorvalis;

namespace {

struct Coverage
{
    QRect box; // of pixels with any opacity
    int opaque = 0;
    int offColour = 0; // covered pixels whose colour is not the one asked for
};

Coverage coverageOf(const QImage &image, const QColor &colour)
{
    Coverage c;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor p = argb.pixelColor(x, y);
            if (p.alpha() == 0)
                continue;
            c.box |= QRect(x, y, 1, 1);
            ++c.opaque;
            // Antialiased edges keep the colour; only their opacity varies.
            if (p.alpha() > 64
                && (qAbs(p.red() - colour.red()) > 3 || qAbs(p.green() - colour.green()) > 3
                    || qAbs(p.blue() - colour.blue()) > 3))
                ++c.offColour;
        }
    }
    return c;
}

int coveredInRow(const QImage &image, int y)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
    return count;
}

} // namespace

class TestCalloutIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(FontRegistry::registerAppFonts()); }

    void everyOutlineIsAValidPicture()
    {
        QCOMPARE(callout_icon::outlines().size(), std::size_t(13));
        for (const CalloutIconOutline &outline : callout_icon::outlines()) {
            QSvgRenderer renderer(callout_icon::svgDocument(outline));
            QVERIFY2(renderer.isValid(), outline.name);
            QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 512, 512));
            const Coverage c = coverageOf(callout_icon::render(QString::fromLatin1(outline.name), 48, Qt::white), Qt::white);
            QVERIFY2(c.opaque > 48, outline.name);
            QVERIFY2(c.box.width() >= 16 || c.box.height() >= 16, outline.name);
        }
        // The outlined names reach the same outlines.
        QCOMPARE(callout_icon::outlineFor(u"record_voice_over_outlined"), callout_icon::outlineFor(u"record_voice_over"));
        QCOMPARE(QLatin1String(callout_icon::outlineFor(u"add")->path),
            QLatin1String("M405 235H277V107H235V235H107V277H235V405H277V277H405V235Z"));
    }

    void outlinesFillTheirSquareInTheirColour_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QRect>("box");
        // The add icon spans 5..19 of its 24-unit square; record voice over 1..23.
        QTest::addRow("14 px add, dim") << "add" << 14 << QColor(0x44, 0x55, 0x66) << QRect(2, 2, 10, 10);
        QTest::addRow("20 px record voice over, light blue")
            << "record_voice_over" << 20 << QColor(0xC5, 0xDC, 0xFF) << QRect(0, 1, 20, 18);
    }

    void outlinesFillTheirSquareInTheirColour()
    {
        QFETCH(QString, name);
        QFETCH(int, pixels);
        QFETCH(QColor, colour);
        QFETCH(QRect, box);
        const QImage image = callout_icon::render(name, pixels, colour);
        QCOMPARE(image.size(), QSize(pixels, pixels));
        const Coverage c = coverageOf(image, colour);
        QCOMPARE(c.offColour, 0);
        // Within a pixel of where the outline lies in the square.
        QVERIFY2(qAbs(c.box.left() - box.left()) <= 1 && qAbs(c.box.right() - box.right()) <= 1
                && qAbs(c.box.top() - box.top()) <= 1 && qAbs(c.box.bottom() - box.bottom()) <= 1,
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(c.box.x()).arg(c.box.y()).arg(c.box.width()).arg(c.box.height())));
    }

    void outlinesAreUprightAndOpenWhereTheIconIs()
    {
        // The drop-down triangle is wide at its top edge (y 10 of 24) and
        // comes to a point below (y 15).
        const QImage arrow = callout_icon::render(u"arrow_drop_down", 48, Qt::white);
        QVERIFY(coveredInRow(arrow, 21) > coveredInRow(arrow, 28) + 8);
        // The warning triangle points up.
        const QImage warning = callout_icon::render(u"warning_amber", 48, Qt::white);
        QVERIFY(coveredInRow(warning, 40) > coveredInRow(warning, 8) + 16);
        // The clock's face is hollow: its rim is drawn, the space beside the
        // hands is not.
        const QImage clock = callout_icon::render(u"access_time", 48, Qt::white);
        QVERIFY(clock.pixelColor(24, 6).alpha() > 200);
        QCOMPARE(clock.pixelColor(14, 30).alpha(), 0);
    }

    void otherIconsComeFromTheFont()
    {
        const QColor colour(0xFF, 0x4D, 0x4D);
        const QImage person = callout_icon::render(u"person", 24, colour);
        QCOMPARE(person.size(), QSize(24, 24));
        const Coverage c = coverageOf(person, colour);
        QVERIFY(c.opaque > 40);
        QCOMPARE(c.offColour, 0);
        // One glyph for the whole name: as wide as the icon, not as a word.
        QFont font = FontRegistry::fontFor(FontFamily::MaterialIcons, 400);
        font.setPixelSize(24);
        QVERIFY(qAbs(QFontMetricsF(font).horizontalAdvance(QStringLiteral("person")) - 24) <= 1);
    }

    void unusableNamesDrawNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("empty") << "";
        QTest::addRow("markup") << "<img src=x>";
        QTest::addRow("path") << "../../etc/passwd";
        QTest::addRow("very long") << QString(10000, u'a');
    }

    void unusableNamesDrawNothing()
    {
        QFETCH(QString, name);
        const QImage image = callout_icon::render(name, 24, Qt::white);
        QCOMPARE(image.size(), QSize(24, 24));
        QCOMPARE(coverageOf(image, Qt::white).opaque, 0);
    }

    void providerReadsNameColourAndSize()
    {
        CalloutIconProvider provider;
        CalloutIconSource source;
        const QString url = source.url(QStringLiteral("add"), QColor(0x12, 0x34, 0x56, 0x78));
        QVERIFY2(url.startsWith(QStringLiteral("image://callouticon/add?c=")), qPrintable(url));
        // The engine hands the provider the part after the provider's name.
        const QString id = QUrl(url).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        QSize size;
        const QImage image = provider.requestImage(id, &size, QSize(32, 32));
        QCOMPARE(size, QSize(32, 32));
        const QColor centre = image.convertToFormat(QImage::Format_ARGB32).pixelColor(16, 16);
        QCOMPARE(centre.alpha(), 0x78);
        QVERIFY(qAbs(centre.red() - 0x12) <= 2 && qAbs(centre.green() - 0x34) <= 2 && qAbs(centre.blue() - 0x56) <= 2);
        // No size asked: the default; a huge one is capped.
        QCOMPARE(provider.requestImage(id, &size, QSize()).size(), QSize(24, 24));
        QCOMPARE(provider.requestImage(id, &size, QSize(100000, 100000)).size(), QSize(1024, 1024));
        // A colour that does not parse draws white.
        const QImage white = provider.requestImage(QStringLiteral("add?c=nonsense"), &size, QSize(24, 24));
        QCOMPARE(white.convertToFormat(QImage::Format_ARGB32).pixelColor(12, 12), QColor(Qt::white));
    }
};

QTEST_MAIN(TestCalloutIcon)
#include "tst_callout_icon.moc"
