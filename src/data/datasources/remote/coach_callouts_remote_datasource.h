#pragma once

// The player's callout rules on the main API host, merged with the catalog
// that the installed coach advertises. The coach knows what it can speak, so
// its catalog wins when it has one; the last good one is kept in memory and
// on disk for the times the coach does not answer.

#include "core/network/http_types.h"
#include "core/utils/clock.h"
#include "data/models/callout_rules_state.h"

#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace quorvalis {

// The changes of one prompt update; absent fields are left as stored.
template<typename Trigger>
struct PromptChanges
{
    std::optional<QString> text;
    std::optional<Trigger> trigger;
    std::optional<QStringList> roles;
    std::optional<bool> enabled;
    std::optional<bool> chime;
    std::optional<bool> quietGate;
};

// A backend request that ran past its limit. Not one of the data layer's
// exception types on purpose: callers show their own "try again" text.
class CalloutsTimeoutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Every operation throws an AppException subclass for a backend refusal, and
// other exceptions (time-out, no connection, bad JSON, CalloutRulesTypeError)
// otherwise.
class CoachCalloutsRemoteDatasource
{
public:
    virtual ~CoachCalloutsRemoteDatasource() = default;

    virtual QCoro::Task<CalloutRulesState> getRules(QString token) = 0;
    virtual QCoro::Task<> putBuiltinOverride(QString token, QString ruleId, BuiltinOverride fields) = 0;
    virtual QCoro::Task<> deleteBuiltinOverride(QString token, QString ruleId) = 0;
    virtual QCoro::Task<QString> createConditionalPrompt(QString token, QString text, ConditionalTrigger trigger,
        QStringList roles, std::optional<bool> chime, std::optional<bool> quietGate)
        = 0;
    virtual QCoro::Task<> updateConditionalPrompt(QString token, QString id, PromptChanges<ConditionalTrigger> changes)
        = 0;
    virtual QCoro::Task<> deleteConditionalPrompt(QString token, QString id) = 0;
    virtual QCoro::Task<QString> createCustomPrompt(
        QString token, QString text, CalloutTrigger trigger, QStringList roles, bool chime, bool quietGate)
        = 0;
    virtual QCoro::Task<> updateCustomPrompt(QString token, QString id, PromptChanges<CalloutTrigger> changes) = 0;
    virtual QCoro::Task<> deleteCustomPrompt(QString token, QString id) = 0;
};

class CoachCalloutsRemoteDatasourceImpl final : public CoachCalloutsRemoteDatasource
{
public:
    static constexpr std::chrono::seconds kRequestLimit { 15 };
    static constexpr std::chrono::seconds kLocalCatalogLimit { 3 };
    // A rules document with a full catalog is tens of KiB.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
    static inline const QString kCacheFileName = QStringLiteral("callout_catalog_cache.json");
    static inline const QString kSaveFailedText
        = QStringLiteral("Could not save your callout changes. Please try again.");

    // GET of a whole URL on the coach's loopback API (which adds the control
    // token), within `limit`; throws on time-out or a refused connection.
    using CoachGet = std::function<QCoro::Task<HttpResponse>(QUrl url, std::chrono::milliseconds limit)>;

    struct Dependencies
    {
        // AppConfig::mainApiBaseUrl() when empty.
        QUrl baseUrl;
        // "http://localhost:<coach port>"; empty: no coach to ask.
        std::function<QString()> coachBase;
        // A plain GET without the control token when unset.
        CoachGet coachGet;
        // The application-support folder, home of the catalog cache; no cache
        // when empty.
        QString supportDirectory;
        Clock *clock = &Clock::system();
        QNetworkAccessManager *manager = nullptr;
    };

    explicit CoachCalloutsRemoteDatasourceImpl(Dependencies dependencies);

    QCoro::Task<CalloutRulesState> getRules(QString token) override;
    QCoro::Task<> putBuiltinOverride(QString token, QString ruleId, BuiltinOverride fields) override;
    QCoro::Task<> deleteBuiltinOverride(QString token, QString ruleId) override;
    QCoro::Task<QString> createConditionalPrompt(QString token, QString text, ConditionalTrigger trigger,
        QStringList roles, std::optional<bool> chime, std::optional<bool> quietGate) override;
    QCoro::Task<> updateConditionalPrompt(
        QString token, QString id, PromptChanges<ConditionalTrigger> changes) override;
    QCoro::Task<> deleteConditionalPrompt(QString token, QString id) override;
    QCoro::Task<QString> createCustomPrompt(
        QString token, QString text, CalloutTrigger trigger, QStringList roles, bool chime, bool quietGate) override;
    QCoro::Task<> updateCustomPrompt(QString token, QString id, PromptChanges<CalloutTrigger> changes) override;
    QCoro::Task<> deleteCustomPrompt(QString token, QString id) override;

    QString cacheFilePath() const;
    // The catalog held from the last accepted local fetch of this instance.
    const std::optional<Json> &memoryCatalog() const { return m_memoryCatalog; }

    // The first candidate that is present and not empty; the last one when
    // none is (an empty remote object stays an empty object).
    static Json firstNonEmpty(const QList<const Json *> &candidates);
    // "/callouts/rules/<kind>/" + the id as one path segment (":" kept, so
    // role-scoped keys read as they are stored).
    static QString itemPath(const QString &kind, const QString &id);

private:
    QCoro::Task<HttpResponse> send(QByteArray method, QString path, QString token, std::optional<Json> body);
    QCoro::Task<> expectOk(QByteArray method, QString path, QString token, std::optional<Json> body);
    QCoro::Task<QString> create(QString path, QString token, Json body);
    QCoro::Task<std::optional<Json>> fetchLocalCatalog();
    std::optional<Json> readDiskCache() const;
    void writeDiskCache(const Json &catalog) const;

    Dependencies m_deps;
    std::optional<Json> m_memoryCatalog;
};

// The reply's JSON object; "Expected JSON object, got <kind>" with code
// BAD_RESPONSE_SHAPE for another JSON value; a parse error for non-JSON.
Json decodeCalloutsObject(const HttpResponse &reply);
// Throws the exception a status other than 200 means.
[[noreturn]] void throwForCalloutsReply(const HttpResponse &reply);

} // namespace quorvalis
