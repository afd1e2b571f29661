/*
 * Turns a readiness snapshot and a router path into one view value the shell can draw, without
 * keeping state between calls. The present function passes its checks in a fixed order: the
 * loading gate, the error screen, the two redirects, then the shell, and the first match wins.
 * While the gate is closed, loadingView picks a single progress block. The screen names built from
 * paths feed restoresOffset, and restoreStep then decides one try at a time whether the old scroll
 * offset can be applied.
 */
#include "presentation/screens/main_layout/main_layout_presenter.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

QString DownloadProgress::percentText() const
{
    // The determinate check also guards the dereference, since it is false when no progress is
    // set. Rounding goes to the nearest whole number: 0.504 gives "50%" and 0.996 gives "100%".
    return determinate() ? QString::number(std::lround(*progress * 100)) + u'%' : QString();
}

namespace main_layout {

namespace {

bool isTabStatus(std::optional<int> status)
{
    // A missing status counts as a tab status, so the tabs stay up while the verdict is unknown; 0
    // does not.
    return !status || *status == 1 || *status == 14 || *status == 15 || *status == 16;
}

bool isCoachInstallStep(CoachUpdaterState state)
{
    // The two ranges compare enumerator values, so the declaration order of CoachUpdaterState
    // decides what counts as an install step. Moving or inserting an enumerator there can change
    // this result.
    const int i = int(state);
    return (i >= int(CoachUpdaterState::downloading) && i <= int(CoachUpdaterState::smokeChecking))
        || (i >= int(CoachUpdaterState::snapshottingSettings) && i <= int(CoachUpdaterState::applyingSettings));
}

QString mib(qint64 bytes)
{
    return QString::number(double(bytes) / 1024 / 1024, 'f', 1);
}

// One block at most is chosen: a Coach install step hides the first-run download, which in turn
// hides the plain status line. With none of them the view keeps its defaults, a bare loader.
MainLayoutView loadingView(const MainLayoutReadiness &r)
{
    MainLayoutView view;
    if (isCoachInstallStep(r.updaterState)) {
        view.block = LoadingBlock::coachUpdate;
        view.download.label = coachUpdaterLabel(r.updaterState, r.updaterBytesReceived, r.updaterBytesTotal);
        // Progress stays unset in the later install steps and before the first bytes, which makes
        // the bar indeterminate.
        if (r.updaterState == CoachUpdaterState::downloading && r.updaterProgress > 0)
            view.download.progress = r.updaterProgress;
    } else if (r.downloadProgress > 0) {
        view.block = LoadingBlock::firstRunDownload;
        view.download.progress = r.downloadProgress;
        view.download.label = r.downloadStatus;
    } else if (!r.backendStatus.isEmpty()) {
        view.block = LoadingBlock::statusLine;
        view.statusLine = r.backendStatus;
    }
    return view;
}

} // namespace

QString screenNameFor(const QString &path)
{
    // The no-data path also begins with "/performance-profile", so it must be excluded here. It
    // then matches no other prefix and comes back unchanged as its own name.
    if (path.startsWith(u"/performance-profile") && path != QLatin1String(kNoDataPath))
        return QStringLiteral("Performance Profile");
    if (path.startsWith(u"/game-analysis"))
        return QString::fromLatin1(kGameAnalysis);
    if (path.startsWith(u"/goals"))
        return QStringLiteral("Goal Setting");
    if (path.startsWith(u"/session"))
        return QStringLiteral("session");
    if (path.startsWith(u"/postgame-game-analysis"))
        return QString::fromLatin1(kPgaDetail);
    if (path.startsWith(u"/profile"))
        return QStringLiteral("profile");
    return path;
}

int selectedTabIndexFor(const QString &path)
{
    // The same exclusion as in screenNameFor keeps the first tab unselected on the no-data page,
    // which gets -1.
    if (path.startsWith(u"/performance-profile") && path != QLatin1String(kNoDataPath))
        return 0;
    if (path.startsWith(u"/game-analysis"))
        return 1;
    if (path.startsWith(u"/goals"))
        return 2;
    return -1;
}

QString coachUpdaterLabel(CoachUpdaterState state, qint64 bytesReceived, qint64 bytesTotal)
{
    switch (state) {
    case CoachUpdaterState::downloading:
        // Without a known total the label leaves out the sizes. Otherwise 5242880 of 10485760
        // bytes reads "5.0 / 10.0 MB", counted in units of 1024 * 1024.
        if (bytesTotal < 1)
            return QStringLiteral("Downloading Coach update…");
        return QStringLiteral("Downloading Coach update (") + mib(bytesReceived) + QStringLiteral(" / ")
            + mib(bytesTotal) + QStringLiteral(" MB)");
    case CoachUpdaterState::verifying:
        return QStringLiteral("Verifying download…");
    case CoachUpdaterState::extracting:
        return QStringLiteral("Extracting bundle…");
    case CoachUpdaterState::smokeChecking:
        return QStringLiteral("Validating new Coach…");
    case CoachUpdaterState::snapshottingSettings:
        return QStringLiteral("Saving settings…");
    case CoachUpdaterState::stoppingOldCoach:
        return QStringLiteral("Stopping old Coach…");
    case CoachUpdaterState::swappingBinaries:
        return QStringLiteral("Swapping binary…");
    case CoachUpdaterState::startingNewCoach:
        return QStringLiteral("Starting new Coach (this can take a few minutes)…");
    case CoachUpdaterState::applyingSettings:
        return QStringLiteral("Restoring settings…");
    default:
        return {};
    }
}

MainLayoutView present(const MainLayoutReadiness &r, const QString &path)
{
    // This gate comes before the error check, so an error is shown only once the check has run and
    // the backend is ready.
    if (!r.hasChecked || !r.isBackendReady)
        return loadingView(r);
    MainLayoutView view;
    if (r.hasError) {
        view.screen = MainLayoutScreen::error;
        return view;
    }
    const bool onNoData = path == QLatin1String(kNoDataPath);
    // An empty optional never equals 0, so an unknown status does not redirect. The path test
    // stops the redirect from repeating once the no-data page is reached.
    if (r.status == 0 && !onNoData) {
        view.redirectTo = QString::fromLatin1(kNoDataPath);
        view.redirectExtra = { { QStringLiteral("isNoData"), true } };
        return view;
    }
    // The status must be present here because isTabStatus also accepts a missing one; without that
    // test an unknown verdict would push the user off the no-data page.
    if (r.status && *r.status != 0 && isTabStatus(r.status) && onNoData) {
        view.redirectTo = QStringLiteral("/performance-profile");
        return view;
    }
    view.screen = MainLayoutScreen::shell;
    // A status outside the tab set, such as 2, still gets the shell but without tabs.
    view.tabsShown = isTabStatus(r.status) && !onNoData;
    view.selectedIndex = selectedTabIndexFor(path);
    // Narrower than the tab set: 15 and 16 show tabs but start no tour.
    view.startTour = !r.status || *r.status == 1 || *r.status == 14;
    // Index 2 is the goals tab, the one place where pulling is off; paths with index -1 keep it.
    view.pullToRefresh = view.selectedIndex != 2;
    return view;
}

double pageGutter(double widthFactor)
{
    // A factor of 1 gives 104. Below about 0.133 the difference would turn negative, so it is held
    // at 0.
    return std::max(0.0, 120 * widthFactor - 16);
}

double backChipLeft(double widthFactor)
{
    return (120 * widthFactor - 32) / 2;
}

bool restoresOffset(const QString &current, const QString &previous, std::optional<double> stored)
{
    // Both names must be in the form screenNameFor returns, as raw paths would not match. A stored
    // offset of 0 needs no restore because the list already starts there.
    return current == QLatin1String(kGameAnalysis) && previous == QLatin1String(kPgaDetail) && stored && *stored > 0;
}

RestoreStep restoreStep(int triesBefore, bool stillCurrent, std::optional<ScrollPosition> position, double storedOffset)
{
    using Action = RestoreStep::Action;
    if (!stillCurrent)
        return {};
    if (position) {
        // A list that has already moved is left alone, so the restore does not pull it away from
        // where it stands.
        if (position->pixels > 0)
            return {};
        // The list may still be growing, so the jump waits until its extent reaches the stored
        // offset.
        if (position->maxExtent >= storedOffset)
            return { Action::jump, storedOffset };
    }
    // With 40 tries allowed, triesBefore of 38 still retries and 39 is the last try.
    if (triesBefore + 1 < kRestoreTries)
        return { Action::retry, 0 };
    // On the last try a stored 900 in a list with an extent of 600 jumps to 600. The clamp needs
    // an extent of at least 0.
    if (position)
        return { Action::jump, std::clamp(storedOffset, 0.0, position->maxExtent) };
    return {};
}

} // namespace main_layout
} // namespace quorvalis
