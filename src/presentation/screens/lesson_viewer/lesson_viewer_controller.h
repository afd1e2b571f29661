#pragma once

// The state of "/lesson/<match id>": which signed page the web view shows,
// whether the loading overlay, the error panel or the runtime panel is up,
// and what the page may navigate to. The view reports the web view's
// events here and asks the navigation policy; the controller never touches
// the web view itself, so all of it runs without a web engine.

#include "data/models/lessons/lesson_models.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class Clock;
class ClockTimer;
class LessonWebEnvironment;
class LessonsProvider;
class Router;
class WebRuntime;

class LessonViewerController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString matchId READ matchId WRITE setMatchId NOTIFY changed)
    Q_PROPERTY(QString viewerUrl READ viewerUrl WRITE setViewerUrl NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int progress READ progress NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString currentUrl READ currentUrl NOTIFY changed)
    Q_PROPERTY(QString viewKey READ viewKey NOTIFY changed)
    Q_PROPERTY(bool webViewShown READ webViewShown NOTIFY changed)
    Q_PROPERTY(bool overlayShown READ overlayShown NOTIFY changed)
    Q_PROPERTY(bool runtimeFailed READ runtimeFailed NOTIFY changed)
    Q_PROPERTY(bool runtimeMissing READ runtimeMissing NOTIFY changed)
    Q_PROPERTY(bool installing READ installing NOTIFY changed)
    Q_PROPERTY(QString installError READ installError NOTIFY changed)
    Q_PROPERTY(QString runtimeText READ runtimeText NOTIFY changed)
    Q_PROPERTY(bool comingSoonOpen READ comingSoonOpen NOTIFY changed)
    Q_PROPERTY(QObject *environment READ environment NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kLoadTimeout { 45'000 };
    static constexpr std::chrono::milliseconds kReadyPollInterval { 500 };
    // Automatic fresh links after an HTTP error before the error shows.
    static constexpr int kHttpRefreshLimit = 2;

    using LaunchExternal = std::function<void(const QUrl &address)>;
    using Breadcrumb = std::function<void(const QString &message)>;

    struct Collaborators
    {
        QPointer<LessonsProvider> provider;
        QPointer<Router> router;
        Clock *clock = nullptr;
        // The engine's version and its install.
        WebRuntime *runtime = nullptr;
        LessonWebEnvironment *web = nullptr;
        // Opens an address in the external browser.
        LaunchExternal openExternal;
        // Error-report breadcrumbs; the error-report client's by default.
        Breadcrumb breadcrumb;
        std::chrono::milliseconds loadTimeout = kLoadTimeout;
    };

    // Over the collaborators start-up installed.
    explicit LessonViewerController(QObject *parent = nullptr);
    explicit LessonViewerController(Collaborators collaborators, QObject *parent = nullptr);
    ~LessonViewerController() override;

    // What controllers made by the screen use; start-up installs the app's.
    static void installCollaborators(Collaborators collaborators);

    QString matchId() const { return m_matchId; }
    void setMatchId(const QString &matchId);
    QString viewerUrl() const { return m_viewerUrl; }
    void setViewerUrl(const QString &viewerUrl);

    bool loading() const { return m_loading; }
    int progress() const { return m_progress; }
    QString errorText() const { return m_errorText.value_or(QString()); }
    bool hasError() const { return m_errorText.has_value(); }
    QString currentUrl() const { return m_currentUrl; }
    int generation() const { return m_generation; }
    // A new key is a new web view.
    QString viewKey() const { return m_currentUrl + u'#' + QString::number(m_generation); }
    bool webViewShown() const { return !m_currentUrl.isEmpty() && !m_errorText && m_environment; }
    bool overlayShown() const { return m_loading && !m_errorText; }
    bool runtimeFailed() const { return m_runtimeFailed; }
    bool runtimeMissing() const { return m_runtimeMissing; }
    bool installing() const { return m_installing; }
    QString installError() const { return m_installError.value_or(QString()); }
    QString runtimeText() const;
    bool comingSoonOpen() const { return m_comingSoonOpen; }
    QString readyState() const { return m_readyState; }
    QObject *environment() const { return m_environment; }

    // After the first frame; once.
    Q_INVOKABLE void start();
    // The error panel's Retry: a fresh signed link.
    Q_INVOKABLE void retry();
    // The runtime panel's buttons.
    Q_INVOKABLE void retryWebView();
    Q_INVOKABLE void installWebViewRuntime();
    // "BACK TO PGA".
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void closeComingSoon();

    // The web view's events.
    Q_INVOKABLE void loadStopped();
    Q_INVOKABLE void progressChanged(int value);
    // A failed main-frame load that is not an HTTP status.
    Q_INVOKABLE void receivedError(const QString &url, const QString &description, const QString &typeName);
    // A main-frame answer with an HTTP error status (0 when unknown).
    Q_INVOKABLE void receivedHttpError(const QString &url, int status);
    Q_INVOKABLE void webViewCreated();
    // The page's answer to "document.readyState"; empty for none or an error.
    Q_INVOKABLE void readyStateAnswered(const QString &state);
    // Whether the page may go to `url`; a refused link may open the
    // coming-soon dialog or the external browser instead.
    Q_INVOKABLE bool allowNavigation(const QString &url);

    // The screen went away: timers stop and late answers change nothing.
    Q_INVOKABLE void dispose();

    static bool isReplayNavigation(const QUrl &url);

Q_SIGNALS:
    void changed();
    // The view is to evaluate "document.readyState" and answer.
    void readyStateRequested();

private:
    QCoro::Task<bool> prepareWebView();
    QCoro::Task<> startAfterFirstFrame();
    QCoro::Task<> refreshUrl();
    QCoro::Task<> retryWebViewTask();
    QCoro::Task<> installTask();
    void openUsableOrRefresh(const QString &url);
    void armLoadTimeout();
    void cancelLoadTimeout();
    void cancelReadyPoll();
    void onLoadTimeout();
    void onReadyPollTick();
    bool isSelfCancelled(const QString &url, const QString &description, const QString &typeName);
    bool sameOrigin(const QUrl &url) const;
    void breadcrumb(const QString &message) const;
    bool shown() const { return !m_disposed; }

    Collaborators m_c;
    QString m_matchId;
    QString m_viewerUrl;
    bool m_started = false;
    bool m_disposed = false;

    bool m_loading = true;
    int m_progress = 0;
    std::optional<QString> m_errorText;
    QString m_currentUrl;
    int m_generation = 0;
    QString m_readyState;
    int m_httpRefreshes = 0;
    QString m_cancelledReplayUrl;
    bool m_comingSoonOpen = false;

    bool m_runtimeFailed = false;
    bool m_runtimeMissing = false;
    bool m_installing = false;
    std::optional<QString> m_installError;
    QPointer<QObject> m_environment;

    std::unique_ptr<ClockTimer> m_loadTimeout;
    std::unique_ptr<ClockTimer> m_readyPoll;
};

} // namespace quorvalis
