#pragma once

// The one client of the coach's loopback control API. Every caller goes
// through it so that the control token is added in one place, and only for
// loopback hosts; replies are capped in size and never followed to another
// host. The client judges nothing: each caller reads the status and body it
// needs and decides what a failure means.

#include "core/network/http_types.h"
#include "core/services/coach/supervision/runtime_directory.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QObject>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quorvalis {

// What one "/ready" probe learnt: `ready` is a 200 whose JSON object says
// "ready": true; `answered` is any other reply (an unreadable body too);
// `noAnswer` is no reply within the limit or a transport failure.
enum class CoachProbeOutcome { ready, answered, noAnswer };
QString coachProbeOutcomeName(CoachProbeOutcome outcome);

// A reply as it arrived, whatever its status.
struct CoachReply
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    // The body read as JSON (depth-capped); nothing when it is not JSON.
    std::optional<Json> json() const;
    // The body when it is a JSON object; nothing otherwise.
    std::optional<Json> jsonObject() const;
};

struct CoachPostOptions
{
    HttpHeaders headers;
    std::optional<QByteArray> body;
    // Without it the request carries no extra header at all (the calibration
    // probe's "/stop").
    bool authenticate = true;
};

class CoachHttpClient : public QObject
{
    Q_OBJECT

public:
    // Coach replies are a few hundred bytes; a voice list or catalog a few
    // KiB. More than this is not a coach answering.
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;
    static constexpr auto kTokenHeader = "X-Quorvalis-Coach-Token";
    static constexpr std::chrono::milliseconds kProbeTimeout { 5000 };

    struct Dependencies
    {
        Clock *clock = nullptr;
        // The thread's manager when null.
        QNetworkAccessManager *network = nullptr;
        // Where a running coach published its token (read when this run has
        // launched no coach itself); resolved from the environment when unset.
        std::function<CoachRuntimeDir()> runtimeDir;
    };

    explicit CoachHttpClient(Dependencies dependencies, QObject *parent = nullptr);
    ~CoachHttpClient() override;

    // The client the composition root created; null before and after.
    static CoachHttpClient *instance();

    // "http://localhost:<current coach port><path>".
    static QUrl coachUrl(const QString &path);

    // The extra headers plus the control token, which is added only when the
    // uri's host is a loopback name.
    HttpHeaders headersFor(const QUrl &uri, const HttpHeaders &extra = {}) const;

    // Each call waits at most `limit` of the client's clock and then aborts
    // the request and throws HttpClientError (receiveTimeout). Transport
    // failures and a body above kMaxReplyBytes throw HttpClientError too;
    // every HTTP status is a reply.
    QCoro::Task<CoachReply> get(QUrl uri, std::chrono::milliseconds limit);
    QCoro::Task<CoachReply> post(QUrl uri, std::chrono::milliseconds limit, CoachPostOptions options = {});
    // A POST of `body` as UTF-8 JSON with its content type.
    QCoro::Task<CoachReply> postJson(QUrl uri, const Json &body, std::chrono::milliseconds limit);

    // GET "/ready" at `base` (the current coach port when empty). Never
    // throws.
    QCoro::Task<CoachProbeOutcome> probeReady(QUrl base = {}, std::chrono::milliseconds limit = kProbeTimeout);

    Clock &clock() const { return m_clock; }

protected:
    // The one way out to the wire; a test stand-in replaces it to script
    // replies and their timing.
    virtual QCoro::Task<CoachReply> send(QByteArray method, QUrl uri, HttpHeaders headers,
        std::optional<QByteArray> body, std::chrono::milliseconds limit);

private:
    Clock &m_clock;
    QNetworkAccessManager *m_network;
    std::function<CoachRuntimeDir()> m_runtimeDir;
};

// The kind of a control-call failure as the log lines name it
// ("TimeoutException", "SocketException", "FormatException", ...).
QString coachErrorType(const std::exception_ptr &error);
// Whether the failure is a call's limit passing (not a refusal or error).
bool isCoachTimeout(const std::exception_ptr &error);
// The failure's own text.
QString coachErrorText(const std::exception_ptr &error);

} // namespace quorvalis
