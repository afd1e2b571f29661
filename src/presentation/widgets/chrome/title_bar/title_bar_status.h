#pragma once

// The state behind the title bar's status icons. Start-up hands it readers
// over the coach supervisor, the coach updater and the two application
// updaters, and calls refresh() whenever one of them notifies; the icons
// bind to what it derives. It owns the one timer of the icons: the 8-second
// note after a coach update, restarted each time that note comes back.

#include "core/utils/clock.h"
#include "presentation/widgets/chrome/title_bar/title_bar_status_rules.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace quorvalis {

class TitleBarStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Start-up owns the title bar's status.")
    Q_PROPERTY(bool coachShown READ coachShown NOTIFY changed)
    Q_PROPERTY(bool coachMenu READ coachMenu NOTIFY changed)
    Q_PROPERTY(QString coachTooltip READ coachTooltip NOTIFY changed)
    Q_PROPERTY(QColor coachColor READ coachColor NOTIFY changed)
    Q_PROPERTY(QColor coachHoverColor READ coachHoverColor NOTIFY changed)
    Q_PROPERTY(QString warmupLabel READ warmupLabel NOTIFY changed)
    Q_PROPERTY(QString installNowText READ installNowText NOTIFY changed)
    Q_PROPERTY(bool updateReady READ updateReady NOTIFY changed)
    Q_PROPERTY(QString updateTooltip READ updateTooltip NOTIFY changed)

public:
    struct Sources
    {
        std::function<title_bar::CoachInputs()> coach;
        std::function<title_bar::UpdaterInputs()> updater;
        std::function<title_bar::AppUpdateInputs()> appUpdate;
        std::function<void()> retryCoach;
        std::function<void(bool force)> tryAutoInstall;
        std::function<void()> deferToNextLaunch;
    };

    TitleBarStatus(Sources sources, Clock &clock, QObject *parent = nullptr);
    ~TitleBarStatus() override;

    // What the coach icon shows now, after the completed note's timer.
    const title_bar::CoachIcon &coachIcon() const { return m_icon; }
    const title_bar::UpdateIcon &updateIcon() const { return m_update; }

    bool coachShown() const { return m_icon.kind != title_bar::CoachIconKind::none; }
    bool coachMenu() const { return m_icon.kind == title_bar::CoachIconKind::readyToInstall; }
    QString coachTooltip() const { return m_icon.tooltip; }
    QColor coachColor() const { return QColor::fromRgba(m_icon.color); }
    QColor coachHoverColor() const { return QColor::fromRgba(title_bar::hoverColorFor(m_icon.color)); }
    QString warmupLabel() const { return m_icon.warmupLabel; }
    QString installNowText() const { return title_bar::installNowText(m_icon.version); }
    bool updateReady() const { return m_update.ready; }
    QString updateTooltip() const { return m_update.tooltip; }

public Q_SLOTS:
    // Re-reads every input.
    void refresh();

public:
    // The headset's click: a retry when one is offered, else nothing (the
    // install menu is opened by the view).
    Q_INVOKABLE void activateCoach();
    Q_INVOKABLE void installNow();
    Q_INVOKABLE void installOnNextLaunch();

Q_SIGNALS:
    void changed();

private:
    void noteExpired();

    Sources m_sources;
    Clock &m_clock;
    title_bar::CoachIcon m_icon;
    title_bar::UpdateIcon m_update;
    bool m_noteRunning = false;
    bool m_noteExpired = false;
    std::unique_ptr<ClockTimer> m_noteTimer;
};

// The status dot's halo for QML.
class TitleBarStatusMotion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static qreal haloScale(qreal v) { return title_bar::dotHaloAt(v).scale; }
    Q_INVOKABLE static qreal haloOpacity(qreal v) { return title_bar::dotHaloAt(v).opacity; }
};

} // namespace quorvalis
