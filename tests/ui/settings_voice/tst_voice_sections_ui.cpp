// The voice sections in a real (virtual X) window over a scripted coach:
// screenshots with the coach not ready and ready with the list open; the
// keyboard focus on the selected voice after the list opens; a preview's
// pending mark on its own voice; a coach's markup shown as literal text.
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/settings/voice/voice_section_controllers.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "scripted_voice_source.h"
#include "sheet_probe.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Shows the voice sections over one scripted coach and checks them first with the coach not ready,
// then ready. The scripted source and the installed collaborators last for the whole run, while
// each test sets the source's ready flag, builds a new window with show() and drops it at its end.
// Clicks go through the window, and the results are read from item properties and from the calls
// the source has recorded.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;
using namespace sheet_probe;

class TestVoiceSectionsUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedVoiceSource> m_source;
    // Holds a window only while a test runs; the source declared above it outlives it.
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *item(const QString &name) const { return findItem(m_view->contentItem(), name); }

    // Builds a new view each time, so the sections start from the source's present state. Set the
    // source up before calling it.
    void show()
    {
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1440, 900);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_VOICE_SECTIONS_QML)));
        // Stops before the window is shown if the QML did not load, with the first error as the
        // message.
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void save(const QString &name)
    {
        QTest::qWait(150);
        QVERIFY(m_view->grabWindow().save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/%1.png").arg(name)));
    }

    // The null check ends only this helper; the calling test goes on, marked as failed.
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, sceneRect(target).center().toPoint());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        MotionEnvironment::instance().setForeground(false);
        m_source = std::make_unique<ScriptedVoiceSource>(Clock::system());
        // The order matters, as options are named by position and previews by voice id: am_adam is
        // voice_option_1, bf_emma is voice_option_2. Adam's name carries markup on purpose.
        m_source->voiceList = QList<Json> { ScriptedVoiceSource::voice("af_heart", "Heart"),
            ScriptedVoiceSource::voice("am_adam", "<b>Adam</b>"), ScriptedVoiceSource::voice("bf_emma", "Emma") };
        m_source->current = QStringLiteral("am_adam");
        // Differs from the stored 72 below, so the percentage on screen tells which of the two
        // values is in use.
        m_source->volume = 65;
        VoiceSectionController::Collaborators c;
        c.source = m_source.get();
        c.storedVolume = [] { return std::optional<QString>(QStringLiteral("72")); };
        c.debug = [](const QString &) {};
        // Must come before the first show(), because the sections reach the source through these
        // collaborators.
        VoiceSectionController::installCollaborators(c);
    }

    // Without a ready coach the status line asks to launch it, the controls are dimmed or
    // disabled, and the volume falls back to the stored 72 instead of the coach's 65.
    void coachNotReady()
    {
        m_source->ready = false;
        show();
        QTRY_COMPARE(item(QStringLiteral("voice-change-status"))->property("text").toString(),
            VoiceChangeSectionController::kLaunchText);
        QCOMPARE(item(QStringLiteral("voice-feedback-switch"))->opacity(), 0.45);
        QVERIFY(!item(QStringLiteral("voice-volume-slider"))->isEnabled());
        QCOMPARE(item(QStringLiteral("voice-volume-value"))->property("text").toString(), QStringLiteral("72%"));
        save(QStringLiteral("settings_voice_coach_not_ready"));
        // Drops the window, so the next test's sections load anew and meet the coach as ready.
        m_view.reset();
    }

    void coachReadyWithTheListOpen()
    {
        m_source->ready = true;
        show();
        QTRY_COMPARE(item(QStringLiteral("voice-change-status"))->property("text").toString(),
            QStringLiteral("<b>Adam</b>"));
        // The status text above still contains its tags, and the plain text format is what keeps
        // them from being rendered as bold.
        QCOMPARE(item(QStringLiteral("voice-change-status"))->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(item(QStringLiteral("voice-volume-value"))->property("text").toString(), QStringLiteral("65%"));
        click(item(QStringLiteral("voice-change-button")));
        // The selected voice's option takes the keyboard focus once drawn.
        QTRY_VERIFY(item(QStringLiteral("voice_option_1")) && item(QStringLiteral("voice_option_1"))->hasActiveFocus());
        QVERIFY(item(QStringLiteral("voice_option_0"))->isVisible());

        // Previews Emma while Adam stays selected, so the pending mark has to follow the previewed
        // voice and not the selected one.
        click(item(QStringLiteral("voice_preview_bf_emma")));
        QTRY_VERIFY(item(QStringLiteral("voice_preview_pending_bf_emma"))->isVisible());
        QVERIFY(!item(QStringLiteral("voice_preview_pending_af_heart"))->isVisible());
        save(QStringLiteral("settings_voice_coach_ready_list_open"));
        // The mark must go away without further input, once the preview is over.
        QTRY_VERIFY(!item(QStringLiteral("voice_preview_pending_bf_emma"))->isVisible());
        // A preview is not a choice; a tap on the option's name is.
        QCOMPARE(m_source->calls.filter(QStringLiteral("set voice")), QStringList());
        click(item(QStringLiteral("voice_option_2")));
        QTRY_COMPARE(item(QStringLiteral("voice-change-status"))->property("text").toString(), QStringLiteral("Emma"));
        // The filter keeps the calls that contain "set voice", so the comparison demands exactly
        // one choice, made by the tap on the option and not by the preview.
        QCOMPARE(m_source->calls.filter(QStringLiteral("set voice")), QStringList { "set voice bf_emma" });
        m_view.reset();
    }
};

QTEST_MAIN(TestVoiceSectionsUi)
#include "tst_voice_sections_ui.moc"
