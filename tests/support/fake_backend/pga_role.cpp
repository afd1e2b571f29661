/*
 * Serves match analyses from answers set ahead of time, kept in two tables by match id: one whose
 * entries last, one whose entries are used up by a single request. serveFolder, setAnswer and the
 * control route fill them, the last by way of answerFor. The analysis route logs the request,
 * checks its key against the shared sign-in state, then picks the one-time answer, the lasting one
 * or a 404. The routes capture the role itself, so it has to outlive the server's use of them.
 */
#include "support/fake_backend/pga_role.h"

#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace quorvalis::test {

namespace {

using Status = QHttpServerResponse::StatusCode;

// Above the client's 32 MiB body cap.
constexpr qsizetype kOversizeBytes = 40 * 1024 * 1024;
// Our own generated documents, still read with a cap.
constexpr qint64 kMaxDocumentFile = 64 * 1024 * 1024;

// An empty file gives an empty array, not none, so it counts as read; none means the file could
// not be opened or is over the cap, which is checked before its content is loaded.
std::optional<QByteArray> readDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDocumentFile)
        return std::nullopt;
    return file.readAll();
}

bool isMatchId(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
    return digits.match(text).hasMatch();
}

} // namespace

PgaRole::Answer PgaRole::Answer::failed(int status, bool upperCase)
{
    QByteArray body = R"({"status":"<s>","failure_display":"Replay unavailable",)"
                      R"("failure_reason":"The replay of this match could not be downloaded."})";
    body.replace("<s>", upperCase ? "FAILED" : "failed");
    return { status, body, false };
}

PgaRole::Answer PgaRole::Answer::serverError()
{
    return { 500, R"({"detail":"analysis worker down"})", false };
}

// The body stops after the colon of radiant_win, so a client sees success in the HTTP status and
// learns of the damage only when it parses.
PgaRole::Answer PgaRole::Answer::malformed()
{
    return { 200, R"({"status":"","general_match_info":{"match_id":81,"radiant_win":)", false };
}

// The 600 opening brackets are matched by 600 closing ones, so the JSON is well formed and only a
// reader's depth limit can refuse it.
PgaRole::Answer PgaRole::Answer::deep()
{
    return { 200, "{\"graph_info\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}", false };
}

PgaRole::Answer PgaRole::Answer::oversize()
{
    QByteArray body = R"({"status":"","padding":")";
    body.append(QByteArray(kOversizeBytes, 'x'));
    body.append(R"("})");
    return { 200, std::move(body), false };
}

PgaRole::PgaRole(std::shared_ptr<SignInHostState> tokens, QString documents)
    : m_tokens(std::move(tokens)), m_documents(std::move(documents))
{ }

PgaRole::~PgaRole() = default;

std::optional<int> PgaRole::serveFolder(const QString &folder)
{
    int served = 0;
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList({ QStringLiteral("*.json") }, QDir::Files)) {
        // completeBaseName drops only the last suffix: "81.1.json" gives "81.1", whose ".1" marks
        // a first answer and is cut to leave "81", while "81.json" gives "81" straight away.
        QString matchId = entry.completeBaseName();
        const bool first = matchId.endsWith(QStringLiteral(".1"));
        if (first)
            matchId.chop(2);
        if (!isMatchId(matchId))
            continue;
        if (std::optional<QByteArray> bytes = readDocument(entry.filePath())) {
            if (first) {
                m_firstAnswers.insert(matchId, Answer::document(std::move(*bytes)));
            } else {
                setAnswer(matchId, Answer::document(std::move(*bytes)));
                // Only lasting answers count: a folder with nothing but first answers fills
                // m_firstAnswers and still returns none.
                ++served;
            }
        }
    }
    return served > 0 ? std::optional(served) : std::nullopt;
}

std::optional<PgaRole::Answer> PgaRole::answerFor(const QJsonObject &control, QString &error) const
{
    const QString kind = control.value(QStringLiteral("answer")).toString();
    const auto status = [&control](int fallback) { return control.value(QStringLiteral("status")).toInt(fallback); };
    if (kind == u"document") {
        const QString file = control.value(QStringLiteral("file")).toString();
        if (file.isEmpty())
            return Answer::document(control.value(QStringLiteral("body")).toString().toUtf8(), status(200));
        // A name in the documents folder, nothing that leaves it.
        static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_-]+\\.json$"));
        // Stays none when no documents folder was given or the name fails the pattern, so both end
        // in the same error as an unreadable file.
        std::optional<QByteArray> bytes;
        if (!m_documents.isEmpty() && name.match(file).hasMatch())
            bytes = readDocument(QDir(m_documents).filePath(file));
        if (!bytes) {
            error = QStringLiteral("cannot read the document ") + file;
            return std::nullopt;
        }
        return Answer::document(std::move(*bytes), status(200));
    }
    if (kind == u"accepted")
        return Answer::accepted();
    if (kind == u"failed")
        return Answer::failed(status(410), control.value(QStringLiteral("upper_case")).toBool());
    if (kind == u"server_error")
        return Answer::serverError();
    if (kind == u"malformed")
        return Answer::malformed();
    if (kind == u"deep")
        return Answer::deep();
    if (kind == u"oversize")
        return Answer::oversize();
    if (kind == u"hang")
        return Answer::hanging();
    // A control body without an answer ends here too, with an empty kind.
    error = QStringLiteral("unknown answer ") + kind;
    return std::nullopt;
}

void PgaRole::install(QHttpServer &server, const QDir &)
{
    server.route(QStringLiteral("/stats-api-dev/player/<arg>/pga/<arg>"), QHttpServerRequest::Method::Get,
        [this](const QString &, const QString &matchId, const QHttpServerRequest &request,
            QHttpServerResponder &&responder) {
            // Logged before the key is checked, so refused requests are listed as well; the
            // encoded path keeps its percent escapes, without the query.
            m_requests << Request { request.url().path(QUrl::FullyEncoded).toLatin1(), request.value("X-API-Key") };
            if (!m_tokens->issuedTokens.contains(QString::fromUtf8(request.value("X-API-Key")))) {
                responder.write(
                    QByteArray(R"({"detail":"invalid api key"})"), "application/json", Status::Unauthorized);
                return;
            }
            // take removes the entry, so with both "81.1.json" and "81.json" served the first
            // request gets the former and later ones the latter. A refused key has returned by now
            // and uses nothing up.
            const Answer answer = m_firstAnswers.contains(matchId)
                ? m_firstAnswers.take(matchId)
                : m_answers.value(matchId, Answer { 404, R"({"detail":"no analysis"})", false });
            // Moving the responder into m_held keeps it alive after the handler returns, so
            // nothing is written and the client goes on waiting.
            if (answer.hang) {
                m_held.push_back(std::make_shared<QHttpServerResponder>(std::move(responder)));
                return;
            }
            const auto status = Status(answer.status);
            if (answer.body.isEmpty())
                responder.write(status);
            else
                responder.write(answer.body, "application/json", status);
        });

    server.route(
        QStringLiteral("/control/pga"), QHttpServerRequest::Method::Post, [this](const QHttpServerRequest &request) {
            const QJsonObject control = QJsonDocument::fromJson(request.body()).object();
            const QString matchId = control.value(QStringLiteral("match_id")).toString();
            if (!isMatchId(matchId))
                return QHttpServerResponse(QJsonObject { { "error", "match_id must be digits" } }, Status::BadRequest);
            // Handled ahead of answerFor, which does not know this kind; it also drops a first
            // answer not yet used.
            if (control.value(QStringLiteral("answer")).toString() == u"none") {
                clearAnswer(matchId);
                return QHttpServerResponse(QJsonObject {});
            }
            QString error;
            std::optional<Answer> answer = answerFor(control, error);
            if (!answer)
                return QHttpServerResponse(QJsonObject { { "error", error } }, Status::BadRequest);
            // Replaces the lasting answer only: a first answer still waiting for this match is
            // sent before it.
            setAnswer(matchId, std::move(*answer));
            return QHttpServerResponse(QJsonObject {});
        });

    server.route(QStringLiteral("/control/pga/requests"), QHttpServerRequest::Method::Get, [this] {
        QJsonArray list;
        for (const Request &request : m_requests)
            list.append(QJsonObject {
                { "path", QString::fromLatin1(request.rawPath) }, { "api_key", QString::fromUtf8(request.apiKey) } });
        return QHttpServerResponse(QJsonObject { { "requests", list } });
    });
}

} // namespace quorvalis::test
