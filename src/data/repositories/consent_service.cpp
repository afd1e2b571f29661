/*
 * Runs the consent logic as coroutines over ConsentApiService, which makes the requests. No
 * consent data is kept between calls: each method asks again for what it needs, and the first
 * listed record is taken as the current one. Failures are handled by purpose: getConsentSnapshot
 * and needsReconsentForSteamId log them and give a neutral answer, recordConsent logs and
 * rethrows, and the milestone methods let them through. The steamId arguments serve the log and
 * one check for an empty id; they are not passed to the API service.
 */
#include "data/repositories/consent_service.h"

#include "core/errors/exception_text.h"
#include "data/datasources/remote/consent_api_service.h"

#include <QLoggingCategory>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcConsent, "quorvalis.consent")

namespace {
// Not owned. While set, it takes the place of the shared service in instance(), so it must live as
// long as callers may use it.
ConsentService *g_instance = nullptr;

// The text form of a member: a text as itself, other values as JSON, a
// missing member as an empty text.
QString textForm(const Json &record, std::string_view key)
{
    const Json &value = jsonAt(record, key);
    if (value.is_null())
        return {};
    if (const auto text = asString(value))
        return *text;
    // A version stored as the number 2 becomes "2" and so compares equal to the text "2".
    return QString::fromStdString(value.dump());
}

// Only a JSON bool counts; the lenient reader would take "true" or 1.
std::optional<bool> strictBool(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    return std::nullopt;
}

// The server's id of a listed record; empty when there is none.
QString docIdOf(const std::optional<Json> &record)
{
    return record ? asString(jsonAt(*record, "_doc_id")).value_or(QString()) : QString();
}

QString describe(const std::exception_ptr &error)
{
    return exceptionText(error);
}

void logWithStack(const QString &line, const std::exception_ptr &error)
{
    qCWarning(lcConsent).noquote() << line + describe(error);
    // C++ exceptions carry no stack; the line is kept for readers of the log.
    qCWarning(lcConsent).noquote() << QStringLiteral("[ConsentService] Stack trace: ")
            + QStringLiteral("<unavailable>");
}
} // namespace

// Only a reference is kept, so the API service must outlive this object.
ConsentService::ConsentService(ConsentApiService &api) : m_api(api)
{ }

ConsentService &ConsentService::instance()
{
    if (g_instance)
        return *g_instance;
    // Built on the first call that finds no replacement set, and kept until the program ends.
    static ConsentService shared(ConsentApiService::instance());
    return shared;
}

// Null brings the shared service back. References already handed out by instance() keep pointing
// to the earlier service.
void ConsentService::setInstance(ConsentService *service)
{
    g_instance = service;
}

// An empty list gives nullopt, while a failed request raises, so callers can tell the two apart.
QCoro::Task<std::optional<Json>> ConsentService::latestConsentRecord()
{
    const std::vector<Json> records = co_await m_api.getConsentRecords();
    if (records.empty())
        co_return std::nullopt;
    co_return records.front();
}

// Keeps "the server has no record" apart from "the server could not be asked". On unavailable a
// caller can leave its local state alone, which it could not do if a failure looked like
// noConsent.
QCoro::Task<ConsentSnapshot> ConsentService::getConsentSnapshot(QString steamId)
{
    std::exception_ptr failure;
    try {
        const std::vector<Json> records = co_await m_api.getConsentRecords();
        if (records.empty())
            co_return ConsentSnapshot { ConsentLookup::noConsent, std::nullopt };
        // hasConsent says only that a record exists. The telemetry choice in it may be false, or
        // unset when the member is not a JSON bool.
        co_return ConsentSnapshot { ConsentLookup::hasConsent,
            strictBool(jsonAt(records.front(), "telemetry_consent")) };
    } catch (...) {
        // Held as an exception_ptr, so exceptions of any type, not only std::exception, are turned
        // into a result.
        failure = std::current_exception();
    }
    qCWarning(lcConsent).noquote() << QStringLiteral("[ConsentService] getConsentSnapshot failed for steamId=")
            + steamId + QStringLiteral(" (treating as unavailable, keeping local state): ") + describe(failure);
    co_return ConsentSnapshot { ConsentLookup::unavailable, std::nullopt };
}

// Compares the published legal versions with those of the first listed record. A failure gives
// false, so a request that fails does not make the user consent again.
QCoro::Task<bool> ConsentService::needsReconsentForSteamId(QString steamId)
{
    std::exception_ptr failure;
    try {
        qCInfo(lcConsent).noquote() << QStringLiteral("[ConsentService] Checking re-consent for steamId=") + steamId;
        const Json versions = co_await m_api.getLegalVersions();
        const QString terms = textForm(versions, "terms_of_use_version");
        const QString privacy = textForm(versions, "privacy_policy_version");
        qCInfo(lcConsent).noquote() << QStringLiteral("[ConsentService] Remote legal versions: terms=") + terms
                + QStringLiteral(", privacy=") + privacy;
        if (terms.isEmpty() && privacy.isEmpty()) {
            qCInfo(lcConsent).noquote() << "[ConsentService] Remote legal versions empty - skipping re-consent";
            co_return false;
        }
        const std::vector<Json> records = co_await m_api.getConsentRecords();
        // False here does not mean that the user has consented; getConsentSnapshot tells that case
        // apart as noConsent.
        if (records.empty()) {
            qCInfo(lcConsent).noquote()
                << "[ConsentService] No prior consent record found - treating as first-time consent";
            co_return false;
        }
        const QString lastTerms = textForm(records.front(), "terms_of_use_version");
        const QString lastPrivacy = textForm(records.front(), "privacy_policy_version");
        qCInfo(lcConsent).noquote() << QStringLiteral("[ConsentService] Last consent versions: terms=") + lastTerms
                + QStringLiteral(", privacy=") + lastPrivacy;
        // A plain inequality with no order of versions. Published terms "v2" against a recorded
        // "v1" give true, an empty published version is not compared, and a record that lacks the
        // field reads as empty and so differs from any published version.
        const bool termsMismatch = !terms.isEmpty() && terms != lastTerms;
        const bool policyMismatch = !privacy.isEmpty() && privacy != lastPrivacy;
        qCInfo(lcConsent).noquote() << QStringLiteral("[ConsentService] Mismatch check: termsMismatch=")
                + (termsMismatch ? QStringLiteral("true") : QStringLiteral("false"))
                + QStringLiteral(", policyMismatch=")
                + (policyMismatch ? QStringLiteral("true") : QStringLiteral("false"));
        co_return termsMismatch || policyMismatch;
    } catch (...) {
        failure = std::current_exception();
    }
    logWithStack(QStringLiteral("[ConsentService] needsReconsentForSteamId failed: "), failure);
    co_return false;
}

QCoro::Task<QString> ConsentService::recordConsent(QString steamId, bool telemetryConsent)
{
    // Used when the versions cannot be read or are blank. Each is replaced on its own: published
    // terms "v2.0" with a blank privacy version give "v2.0" and "v1.0".
    QString terms = QStringLiteral("v1.0");
    QString privacy = QStringLiteral("v1.0");
    std::exception_ptr versionsFailure;
    try {
        const Json versions = co_await m_api.getLegalVersions();
        const QString remoteTerms = textForm(versions, "terms_of_use_version").trimmed();
        const QString remotePrivacy = textForm(versions, "privacy_policy_version").trimmed();
        if (!remoteTerms.isEmpty())
            terms = remoteTerms;
        if (!remotePrivacy.isEmpty())
            privacy = remotePrivacy;
        qCInfo(lcConsent).noquote() << QStringLiteral("[ConsentService] Using legal versions for new consent: terms=")
                + terms + QStringLiteral(", privacy=") + privacy;
    } catch (...) {
        versionsFailure = std::current_exception();
    }
    // The failure is only logged; recording goes on with the versions set above.
    if (versionsFailure)
        logWithStack(QStringLiteral("[ConsentService] Failed to read legal versions: "), versionsFailure);

    Json record = Json::object();
    record["telemetry_consent"] = telemetryConsent;
    record["terms_of_use_version"] = terms.toStdString();
    record["privacy_policy_version"] = privacy.toStdString();
    record["consent_method"] = "clickwrap_checkbox";
    // Written out as false so that the new record already has the fields
    // ensureMilestoneFieldsOnLatestConsent would otherwise add. isMilestonePending reads false as
    // pending.
    record["_is_mls_pp"] = false;
    record["_is_mls_ac"] = false;
    record["_is_mls_firstcoachmatch"] = false;

    std::exception_ptr failure;
    try {
        qCInfo(lcConsent).noquote() << QStringLiteral("[ConsentService] POSTing consent record for steamId=") + steamId;
        const QString id = co_await m_api.createConsentRecord(std::move(record));
        qCInfo(lcConsent).noquote() << QStringLiteral("[ConsentService] Consent record added with doc_id: ") + id;
        co_return id;
    } catch (...) {
        failure = std::current_exception();
    }
    logWithStack(QStringLiteral("[ConsentService] recordConsent failed: "), failure);
    // Raises the same exception again after logging, so the caller still sees its original type.
    std::rethrow_exception(failure);
}

// Adds the milestone flags that the current record lacks. Without a Steam id, a record or a record
// id it ends quietly; a failed request raises.
QCoro::Task<> ConsentService::ensureMilestoneFieldsOnLatestConsent(QString steamId)
{
    if (steamId.isEmpty())
        co_return;
    const std::optional<Json> latest = co_await latestConsentRecord();
    const QString docId = docIdOf(latest);
    if (docId.isEmpty())
        co_return;
    // Holds only the absent or null flags, so a milestone already true is not reset. With
    // _is_mls_pp true and the other two absent, just those two are sent as false.
    Json missing = Json::object();
    for (const char *key : { "_is_mls_ac", "_is_mls_pp", "_is_mls_firstcoachmatch" }) {
        if (jsonAt(*latest, key).is_null())
            missing[key] = false;
    }
    if (missing.empty())
        co_return;
    qCInfo(lcConsent).noquote() << QStringLiteral("[ConsentService] Backfilling milestone fields on ") + docId
            + QStringLiteral(": ") + QString::fromStdString(missing.dump());
    co_await m_api.updateConsentRecord(docId, std::move(missing));
}

// `key` is the field name as stored in the record, such as "_is_mls_pp". Without a record id
// nothing is written and no error is raised.
QCoro::Task<> ConsentService::markMilestoneCompleted(QString key)
{
    const QString docId = docIdOf(co_await latestConsentRecord());
    if (docId.isEmpty())
        co_return;
    Json change = Json::object();
    change[key.toStdString()] = true;
    co_await m_api.updateConsentRecord(docId, std::move(change));
}

// Pending is the default: a missing record, a missing flag or a value that is not a JSON bool all
// give true, and only a stored true gives false. A failed request raises.
QCoro::Task<bool> ConsentService::isMilestonePending(QString key)
{
    const std::optional<Json> latest = co_await latestConsentRecord();
    if (!latest)
        co_return true;
    const std::optional<bool> done = strictBool(jsonAt(*latest, key.toStdString()));
    co_return done ? !*done : true;
}

} // namespace quorvalis
