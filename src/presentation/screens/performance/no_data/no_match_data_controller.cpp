/*
 * Bridges the no-data page's QML to the providers and to the fixed texts. Start-up calls
 * installCollaborators, and an instance made without explicit collaborators copies what was
 * installed at that moment. The identity getters each read the profile currently held by the
 * performance provider, whose change signal refreshes them together. The card's button goes
 * through cardAction, which leads either to the app bar's session start or to a profile refresh.
 */
#include "presentation/screens/performance/no_data/no_match_data_controller.h"

#include "core/utils/date_formatter.h"
#include "core/utils/detached_task.h"
#include "core/utils/icon_helpers.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/screens/performance/no_data/no_match_data.h"
#include "presentation/widgets/chrome/app_bar/app_bar_controller.h"
#include "presentation/widgets/chrome/app_bar/profile_avatar_url.h"

namespace quorvalis {

namespace {

// A function-local static is built on first use, so installing does not depend on the order in
// which globals are initialised.
NoMatchDataController::Collaborators &installed()
{
    static NoMatchDataController::Collaborators collaborators;
    return collaborators;
}

const QString kModuleResources = QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/");

} // namespace

// The installed set is copied, so a later install does not reach controllers that already exist;
// installation has to come before QML creates the page.
NoMatchDataController::NoMatchDataController(QObject *parent) : NoMatchDataController(installed(), parent)
{ }

NoMatchDataController::NoMatchDataController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_collaborators(std::move(collaborators))
{
    // Without a performance provider nothing is connected, and the getters keep returning their
    // no-profile values.
    if (m_collaborators.performance) {
        connect(
            m_collaborators.performance, &PerformanceProvider::changed, this, &NoMatchDataController::profileChanged);
    }
}

void NoMatchDataController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

namespace {

// Returns shared ownership, so a getter's profile stays alive while it is read even if the
// provider replaces its own. Null covers both a destroyed provider and one that holds no profile.
std::shared_ptr<const PlayerStatsResponseModel> heldProfile(const QPointer<PerformanceProvider> &performance)
{
    return performance ? performance->playerStats() : nullptr;
}

} // namespace

bool NoMatchDataController::hasProfile() const
{
    return heldProfile(m_collaborators.performance) != nullptr;
}

QString NoMatchDataController::playerName() const
{
    const auto profile = heldProfile(m_collaborators.performance);
    return profile ? profile->playerName : QStringLiteral("Unknown");
}

QUrl NoMatchDataController::photoUrl() const
{
    const auto profile = heldProfile(m_collaborators.performance);
    return profile ? avatar::photoUrlFor(profile->playerPhoto) : QUrl();
}

QString NoMatchDataController::rankIconUrl() const
{
    const auto profile = heldProfile(m_collaborators.performance);
    if (!profile)
        return {};
    // The icon lookup takes the rank as decimal text. When it finds no path, an empty string goes
    // on to the address helper.
    return embeddedAssetUrl(RankIconHelper::getRankIconPath(QString::number(profile->rankInfo)).value_or(QString()));
}

QString NoMatchDataController::lastPlayed() const
{
    const auto profile = heldProfile(m_collaborators.performance);
    if (!profile)
        return {};
    // The overview summary may be missing from a held profile; the formatter then receives 0 as
    // the Unix time, and the label is still built.
    const qint64 lastMatch = profile->overviewSummary ? profile->overviewSummary->lastMatchDate : 0;
    return QStringLiteral("Last Played: ") + DateFormatter::formatUnixToDayMonthNameYear(lastMatch);
}

void NoMatchDataController::setAppBar(AppBarController *appBar)
{
    // Setting the same controller again emits nothing, so QML bindings are not run for no change.
    if (m_appBar == appBar)
        return;
    // The member is a QPointer: the page does not own the app bar controller, and the pointer
    // clears itself if that object is destroyed.
    m_appBar = appBar;
    Q_EMIT appBarChanged();
}

QVariantMap NoMatchDataController::texts(bool isNoData)
{
    const NoMatchDataTexts &texts = noMatchDataTexts(isNoData);
    QVariantList cards;
    for (const FeatureCardData &card : texts.cards) {
        // The stored icon path is relative, so "assets/icons/sparkle.svg" becomes an address under
        // the module's qrc root.
        cards << QVariantMap { { QStringLiteral("icon"), kModuleResources + card.iconAsset },
            { QStringLiteral("title"), card.title }, { QStringLiteral("description"), card.description } };
    }
    return { { QStringLiteral("title"), texts.title }, { QStringLiteral("description"), texts.description },
        { QStringLiteral("button"), texts.button }, { QStringLiteral("footer"), texts.footer },
        { QStringLiteral("cards"), cards } };
}

bool NoMatchDataController::isNoDataFrom(const QVariant &extra)
{
    // The namespace must be spelled out: inside this class the plain name finds this method, which
    // would then call itself without end.
    return quorvalis::isNoDataFrom(extra);
}

QVariantMap NoMatchDataController::cardSize(qreal windowWidth, qreal available, qreal widthFactor)
{
    const FeatureCardSize size = featureCardSize(windowWidth, available, widthFactor);
    return { { QStringLiteral("width"), size.width }, { QStringLiteral("height"), size.height },
        { QStringLiteral("perRow"), size.perRow } };
}

void NoMatchDataController::startCoachedSession()
{
    // Until the page has set an app bar, or after it is gone, the action does nothing.
    if (m_appBar)
        m_appBar->startCoachedSession();
}

void NoMatchDataController::tryAgain()
{
    // The refresh is started and not waited for, so this returns at once; the label names the
    // task. A changed profile reaches the page through the performance provider's signal, not
    // through a result here.
    if (m_collaborators.profile)
        runDetached(m_collaborators.profile->refreshProfile(), QStringLiteral("profile check"));
}

// The flag must be the one given to texts, so that the button does what its label says.
void NoMatchDataController::cardAction(bool isNoData)
{
    if (isNoData)
        startCoachedSession();
    else
        tryAgain();
}

} // namespace quorvalis
