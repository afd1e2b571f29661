// The set-up screen on a real (virtual X) display over the real set-up
// provider (game folders in a temporary home, its pauses on the manual
// clock), its folder picks answered through the system folder dialog the
// screen opens (at the home folder, dark when drawn in the window): each
// dialog and the busy line at 1440 x 900 and
// 1280 x 800, with a geometry or pixel probe on each screenshot. The
// screenshots go to build/screenshots for review.

#include "core/navigation/router.h"
#include "core/services/gsi/steam_locations.h"
#include "core/services/storage/storage_service.h"
#include "core/theme/font_registry.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/gsi_setup/gsi_setup_flow.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/fake_steam/fake_steam.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "ui/controls/keyboard_pass.h"
#include "ui/controls/sheet_probe.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

const QColor kTextBody = QColor::fromRgba(0xFF8FA6C4);
const QColor kWarning = QColor::fromRgba(0xFFF5C542);
const QColor kPage = QColor::fromRgba(0xFF04080E);
const QColor kAccent = QColor::fromRgba(0xFF3D8BFF);

} // namespace

class TestGsiSetupScreenUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<GsiSetupProvider> m_provider;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<QQuickView> m_view;
    QImage m_image;
    QString m_game;
    QString m_blockedGame;
    QString m_wrong;

    void open(QSize size)
    {
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(size);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_SHEET_QML_DIR "/SignInSheet.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->rootObject()->setProperty("screen", QStringLiteral("gsi_setup/GsiSetupScreen.qml"));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTRY_COMPARE(m_view->rootObject()->width(), qreal(size.width()));
    }

    // Dialogs live in the window's overlay, beside the sheet.
    QQuickItem *item(const char *name) const
    {
        return sheet_probe::findItem(m_view->contentItem(), QString::fromLatin1(name));
    }
    QQuickItem *visibleItem(const char *name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible() ? found : nullptr;
    }
    QObject *folderDialog() const
    {
        QQuickItem *screen = item("gsiSetupScreen");
        return screen ? screen->findChild<QObject *>(QStringLiteral("systemFolderDialog")) : nullptr;
    }
    QString dialogTitle() const
    {
        QQuickItem *dialog = visibleItem("ds-dialog-title");
        return dialog ? dialog->property("text").toString() : QString();
    }

    // Virtual time moves on until the dialog titled `title` shows.
    bool waitForDialog(const QString &title)
    {
        for (int i = 0; i < 60; ++i) {
            if (dialogTitle() == title && visibleItem("ds-dialog-surface"))
                break;
            m_clock->advance(100ms);
            QTest::qWait(20);
        }
        QTest::qWait(120);
        return dialogTitle() == title;
    }

    void press(const char *button)
    {
        QQuickItem *holder = visibleItem(button);
        QVERIFY2(holder, button);
        QQuickItem *target = sheet_probe::findItem(holder, QStringLiteral("customButton.button"));
        QVERIFY(target);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier,
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    // The system dialog opened with its title; it answers with `folder`, or
    // is cancelled when none.
    void answerFolderDialog(const std::optional<QString> &folder)
    {
        QObject *dialog = folderDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        // It opens at the home folder (this home has no Steam), not in the
        // working directory, and the in-window dialog is dark: the middle
        // of its folder list and its path bar.
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(QDir::homePath()));
        QQuickItem *pathBar = nullptr;
        for (QQuickItem *candidate : m_view->findChildren<QQuickItem *>()) {
            if (candidate->inherits("QQuickFolderBreadcrumbBar") && candidate->isVisible())
                pathBar = candidate;
        }
        QVERIFY(pathBar);
        QTest::qWait(100);
        const QImage image = m_view->grabWindow();
        const QPointF middle(m_view->width() / 2.0, m_view->height() / 2.0);
        const QPointF inPathBar = sheet_probe::sceneRect(pathBar).topRight() + QPointF(-12, pathBar->height() / 2);
        for (const QPointF &probe : { middle, inPathBar }) {
            const QColor colour = sheet_probe::at(image, probe);
            QVERIFY2(sheet_probe::brightness(colour) < 3 * 0x30, qPrintable(colour.name()));
        }
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Select your Dota 2 folder"));
        if (folder) {
            dialog->setProperty("selectedFolder", QUrl::fromLocalFile(*folder));
            QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        } else {
            QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
        }
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    void shoot(const QString &name)
    {
        QTest::qWait(80);
        m_image = m_view->grabWindow();
        QVERIFY(m_image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
    }

    // The dialog's frame sits in the middle of the window over the dimmed
    // page, its icon drawn in the body colour.
    void checkDialogFrame(QSize size)
    {
        QQuickItem *surface = visibleItem("ds-dialog-surface");
        QVERIFY(surface);
        const QRectF box = sheet_probe::sceneRect(surface);
        QVERIFY2(qAbs(box.center().x() - size.width() / 2.0) <= 1, qPrintable(QString::number(box.center().x())));
        QVERIFY2(qAbs(box.center().y() - size.height() / 2.0) <= 1, qPrintable(QString::number(box.center().y())));
        QQuickItem *icon = visibleItem("gsiSetup.dialogIcon");
        QVERIFY(icon);
        QCOMPARE(icon->width(), 32.0);
        QVERIFY2(
            sheet_probe::pixelsNear(m_image, sheet_probe::sceneRect(icon), kTextBody, 20) > 20, "the icon is drawn");
        const QColor outside = sheet_probe::at(m_image, QPointF(4, size.height() - 4));
        QVERIFY2(sheet_probe::brightness(outside) < sheet_probe::brightness(kPage), qPrintable(outside.name()));
    }

    static QString sizeTag(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
    }

    void init()
    {
        // At rest: entrances show their end, loops stand still.
        MotionEnvironment::instance().setForeground(false);
        MotionEnvironment::instance().setTickersEnabled(true);
        m_dir = std::make_unique<TempDir>();
        m_clock = std::make_unique<ManualClock>();
        m_storage = std::make_unique<StorageService>(m_dir->path() + QStringLiteral("/support"), *m_clock, nullptr);
        runUntilDone(m_storage->initialize());
        // Nothing to detect; the player's games live elsewhere.
        FakeSteamHome home(m_dir->path() + QStringLiteral("/home"));
        m_game = home.installDota(m_dir->path() + QStringLiteral("/games"), DotaBuild::windows);
        m_blockedGame = home.installDota(m_dir->path() + QStringLiteral("/old library"), DotaBuild::windows);
        QFile blocker(m_blockedGame + QStringLiteral("/game/dota/cfg/gamestate_integration"));
        QVERIFY(QDir().mkpath(m_blockedGame + QStringLiteral("/game/dota/cfg")) && blocker.open(QIODevice::WriteOnly));
        m_wrong = m_dir->path() + QStringLiteral("/Downloads");
        QVERIFY(QDir().mkpath(m_wrong));
        GsiService::Platform platform;
        platform.linuxSteamFolders = [h = home.home()] { return linuxSteamFolders({ h, QString() }); };
        platform.alternativeDotaFolders = [] { return QStringList(); };
        m_provider = std::make_unique<GsiSetupProvider>();
        m_provider->setServices(
            m_storage.get(), []() -> QCoro::Task<bool> { co_return false; }, m_clock.get(), platform);
        m_router = std::make_unique<Router>([](const QString &path) {
            RedirectInputs in;
            in.path = path;
            in.authInitializing = true;
            return in;
        });
        m_router->go(QStringLiteral("/gsi-setup"));
        GsiSetupFlow::installCollaborators({ m_provider.get(), m_router.get() });
    }

    void cleanup()
    {
        m_view.reset();
        GsiSetupFlow::installCollaborators({});
        m_provider.reset();
    }

    // Keys only: each dialog of the chain opens with the keyboard on its
    // primary action, drawing its focus; Space runs it; Tab reaches the
    // secondary action of the two-button dialogs.
    void keysOnly()
    {
        open(QSize(1280, 800));
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QVERIFY(waitForDialog(QStringLiteral("Allow file access")));
        QTRY_COMPARE(keyboard_pass::stopName(m_view.get()), QStringLiteral("gsiSetup.primary"));
        QVERIFY(keyboard_pass::focusShown(item("gsiSetup.primary")));
        keyboard_pass::shoot(m_view.get(), QStringLiteral("keys_gsi_permission"));
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        QVERIFY(waitForDialog(QStringLiteral("Dota 2 not found")));
        QTRY_COMPARE(keyboard_pass::stopName(m_view.get()), QStringLiteral("gsiSetup.primary"));
        const QStringList order { "gsiSetup.primary", "gsiSetup.secondary", "gsiSetup.primary" };
        QCOMPARE(keyboard_pass::walk(m_view.get(), int(order.size()), QStringLiteral("keys_gsi_not_found")).join(u' '),
            order.join(u' '));
    }

    void everyDialogAndTheLoader_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }
    void everyDialogAndTheLoader()
    {
        QFETCH(QSize, size);
        const QString tag = sizeTag(size);
        open(size);

        // Opened after the first frame: the permission dialog over the header.
        QVERIFY(waitForDialog(QStringLiteral("Allow file access")));
        QVERIFY(visibleItem("gsiSetup.header"));
        QVERIFY(!visibleItem("gsiSetup.secondary"));
        shoot(QStringLiteral("gsi_setup_permission_") + tag);
        checkDialogFrame(size);
        // Escape does not close it.
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTest::qWait(50);
        QCOMPARE(dialogTitle(), QStringLiteral("Allow file access"));

        // Allow: the dialog goes and the busy line shows 48 px under the header.
        press("gsiSetup.primary");
        QTRY_VERIFY(visibleItem("gsiSetup.loader"));
        QTRY_VERIFY(!visibleItem("ds-dialog-surface"));
        QQuickItem *loader = item("gsiSetup.loader");
        QCOMPARE(loader->property("label").toString(), QStringLiteral("Looking for Dota 2"));
        shoot(QStringLiteral("gsi_setup_loader_") + tag);
        const QRectF header = sheet_probe::sceneRect(item("gsiSetup.header"));
        const QRectF mark = sheet_probe::sceneRect(loader);
        QVERIFY2(
            qAbs(mark.top() - header.bottom() - 48) <= 1, qPrintable(QString::number(mark.top() - header.bottom())));
        QVERIFY(qAbs(mark.center().x() - header.center().x()) <= 1);
        QQuickItem *markImage = sheet_probe::findItem(loader, QStringLiteral("mark-loader-fade"));
        QVERIFY(markImage);
        QCOMPARE(markImage->height(), 40.0);
        QVERIFY2(
            sheet_probe::pixelsNear(m_image, sheet_probe::sceneRect(markImage), kAccent, 40) > 20, "the mark is drawn");

        // Nothing found.
        QVERIFY(waitForDialog(QStringLiteral("Dota 2 not found")));
        QVERIFY(!visibleItem("gsiSetup.loader"));
        shoot(QStringLiteral("gsi_setup_not_found_") + tag);
        checkDialogFrame(size);
        const QRectF retry = sheet_probe::sceneRect(visibleItem("gsiSetup.secondary"));
        const QRectF select = sheet_probe::sceneRect(visibleItem("gsiSetup.primary"));
        QVERIFY(retry.right() < select.left());
        QVERIFY(qAbs(retry.width() - select.width()) <= 1);

        // A folder that is no installation.
        press("gsiSetup.primary");
        answerFolderDialog(m_wrong);
        QVERIFY(waitForDialog(QStringLiteral("Not a Dota 2 folder")));
        QCOMPARE(item("ds-dialog-message")->property("text").toString(),
            QStringLiteral("That folder is not a Dota 2 installation. Select the \"dota 2 beta\" folder."));
        shoot(QStringLiteral("gsi_setup_invalid_folder_") + tag);
        checkDialogFrame(size);

        // An installation whose file cannot be written: the provider's words.
        press("gsiSetup.primary");
        answerFolderDialog(m_blockedGame);
        QVERIFY(waitForDialog(QStringLiteral("Setup did not finish")));
        QCOMPARE(item("ds-dialog-message")->property("text").toString(),
            QStringLiteral("Error creating GSI config: cannot create the gamestate_integration folder"));
        shoot(QStringLiteral("gsi_setup_did_not_finish_") + tag);
        checkDialogFrame(size);

        // A cancelled pick goes back to it; then the right folder.
        press("gsiSetup.primary");
        answerFolderDialog(std::nullopt);
        QVERIFY(waitForDialog(QStringLiteral("Setup did not finish")));
        press("gsiSetup.primary");
        answerFolderDialog(m_game);
        QVERIFY(waitForDialog(QStringLiteral("Dota 2 is connected")));
        shoot(QStringLiteral("gsi_setup_connected_") + tag);
        checkDialogFrame(size);
        QQuickItem *edge = visibleItem("gsiSetup.calloutEdge");
        QVERIFY(edge);
        QCOMPARE(edge->width(), 2.0);
        const QRectF edgeBox = sheet_probe::sceneRect(edge);
        QVERIFY2(sheet_probe::pixelsNear(m_image, edgeBox, kWarning, 16) >= int(edgeBox.height()),
            "the callout's edge is yellow");
        QVERIFY(item("gsiSetup.calloutText")->property("text").toString().contains(u"Tick Expose Public Match Data."));

        // Confirmed: recorded, and on to the profile.
        press("gsiSetup.primary");
        QTRY_COMPARE(m_router->location(), QStringLiteral("/performance-profile"));
        QVERIFY(m_storage->isGsiConfigured());
        QCOMPARE(m_storage->dotaInstallPath().value_or(QString()), m_game);
        QTRY_VERIFY(!visibleItem("ds-dialog-surface"));
    }
};

QTEST_MAIN(TestGsiSetupScreenUi)
#include "tst_gsi_setup_screen_ui.moc"
