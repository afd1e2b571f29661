#include "presentation/screens/goals/goals_screen_controller.h"

#include "core/errors/exception_text.h"
#include "core/services/game/game_launcher.h"
#include "core/services/telemetry/quorvalis_logger.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/chrome/app_bar/coached_session_cue.h"

#include <QLoggingCategory>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcGoalsScreen, "quorvalis.goalsscreen")

namespace {

GoalsScreenController::Collaborators &installed()
{
    static GoalsScreenController::Collaborators collaborators;
    return collaborators;
}

constexpr int kPositions = 5;

} // namespace

const QStringList &GoalsScreenController::roleKeys()
{
    static const QStringList keys { QStringLiteral("carry"), QStringLiteral("mid"), QStringLiteral("offlane"),
        QStringLiteral("soft_support"), QStringLiteral("hard_support") };
    return keys;
}

GoalsScreenController::GoalsScreenController(QObject *parent) : GoalsScreenController(installed(), parent)
{ }

GoalsScreenController::GoalsScreenController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    if (m_c.provider)
        connect(m_c.provider, &GoalSettingProvider::changed, this, &GoalsScreenController::changed);
    connect(&cue(), &CoachedSessionCue::requestsChanged, this, &GoalsScreenController::cueRaised);
}

CoachedSessionCue &GoalsScreenController::cue() const
{
    return m_c.cue ? *m_c.cue : CoachedSessionCue::instance();
}

bool GoalsScreenController::takeCue()
{
    return cue().take();
}

GoalsScreenController::~GoalsScreenController() = default;

void GoalsScreenController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

QString GoalsScreenController::labelFor(GoalSettingProvider::LaunchGameState state)
{
    switch (state) {
    case GoalSettingProvider::LaunchGameState::ready:
        return QStringLiteral("Launch Game");
    case GoalSettingProvider::LaunchGameState::launching:
        return QStringLiteral("Launching...");
    case GoalSettingProvider::LaunchGameState::running:
        return QStringLiteral("Launched");
    case GoalSettingProvider::LaunchGameState::error:
        return QStringLiteral("Launch failed");
    }
    return QStringLiteral("Launch Game");
}

QString GoalsScreenController::launchLabel() const
{
    return labelFor(m_c.provider ? m_c.provider->launchState() : GoalSettingProvider::LaunchGameState::ready);
}

bool GoalsScreenController::launchEnabled() const
{
    return m_c.provider && m_c.provider->launchState() == GoalSettingProvider::LaunchGameState::ready;
}

bool GoalsScreenController::isLoadingAreasToFocus() const
{
    return m_c.provider && m_c.provider->isLoadingAreasToFocus();
}

QVariantList GoalsScreenController::areasToFocus() const
{
    QVariantList roles;
    if (!m_c.provider || !m_c.provider->areasToFocus())
        return roles;
    for (const QString &role : roleKeys()) {
        if (const RoleGoals *goals = m_c.provider->areasToFocus()->goalsFor(role)) {
            roles << QVariantMap { { QStringLiteral("role"), role },
                { QStringLiteral("focusAreas"), goals->focusAreas } };
        }
    }
    return roles;
}

QVariantList GoalsScreenController::metaByPosition() const
{
    QVariantList positions;
    if (!m_c.provider)
        return positions;
    const QMap<int, MetaDataModel> &meta = m_c.provider->metaByPosition();
    for (auto it = meta.cbegin(); it != meta.cend(); ++it) {
        QStringList heroes;
        for (const auto &role : it->metaHeroes)
            heroes << role.second;
        heroes.removeDuplicates();
        positions << QVariantMap { { QStringLiteral("position"), it.key() }, { QStringLiteral("heroes"), heroes } };
    }
    return positions;
}

GoalsScreenController::SectionState GoalsScreenController::areasState() const
{
    if (isLoadingAreasToFocus())
        return SectionState::loading;
    return areasToFocus().isEmpty() ? SectionState::empty : SectionState::shown;
}

GoalsScreenController::SectionState GoalsScreenController::metaState() const
{
    if (m_c.provider && !m_c.provider->metaByPosition().isEmpty())
        return SectionState::shown;
    if (m_c.provider && !m_c.provider->metaFetchesInFlight().isEmpty())
        return SectionState::loading;
    return SectionState::empty;
}

void GoalsScreenController::launch()
{
    if (!launchEnabled())
        return;
    try {
        runDetached(launchRoutine(QPointer<GoalsScreenController>(this), m_c.provider, sessionLog()),
            QStringLiteral("goals page launch"));
        if (m_c.tour)
            m_c.tour->notifyAnchorActionTaken(kLaunchTourStop);
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        qCWarning(lcGoalsScreen).noquote() << QStringLiteral("Error launching game: ") + error;
        sessionLog()(QStringLiteral("Error launching game: ") + error, QStringLiteral("goals_screen"));
    }
}

GoalsScreenController::SessionLog GoalsScreenController::sessionLog() const
{
    if (m_c.sessionLog)
        return m_c.sessionLog;
    return [](const QString &message, const QString &tag) {
        runDetached(QuorvalisLogger::instance().log(message, tag), QStringLiteral("session log"));
    };
}

QCoro::Task<> GoalsScreenController::launchRoutine(
    QPointer<GoalsScreenController> self, QPointer<GoalSettingProvider> provider, SessionLog sessionLog)
{
    qCInfo(lcGoalsScreen).noquote() << "[UI] Launch button pressed";
    if (!provider)
        co_return;
    try {
        QCoro::Task<> launching = provider->launch();
        co_await launching;
        qCInfo(lcGoalsScreen).noquote() << "[UI] Launch completed successfully";
    } catch (const SteamNotRunningException &) {
        qCInfo(lcGoalsScreen).noquote() << "[UI] Steam not running";
        if (self)
            self->showMessage(kSteamNotRunningText, kSteamMessageTime);
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        qCWarning(lcGoalsScreen).noquote() << QStringLiteral("[UI] Launch failed: ") + error;
        // Logged whether or not the page is still shown.
        sessionLog(QStringLiteral("UI launch error: ") + error + u'\n', QStringLiteral("ERROR"));
        if (self)
            self->showMessage(QStringLiteral("Failed to launch: ") + error, kFailureMessageTime);
    }
}

void GoalsScreenController::showMessage(const QString &text, std::chrono::milliseconds time)
{
    m_message = text;
    Q_EMIT messageChanged();
    m_messageTimer = (m_c.clock ? *m_c.clock : Clock::system()).singleShot(time);
    connect(m_messageTimer.get(), &ClockTimer::timeout, this, [this] {
        m_message.clear();
        Q_EMIT messageChanged();
    });
}

void GoalsScreenController::load()
{
    if (!m_c.provider)
        return;
    m_c.provider->requestAreasToFocus(roleKeys());
    for (int position = 1; position <= kPositions; ++position)
        m_c.provider->requestMetaForPosition(QVariant(), position);
}

} // namespace quorvalis
