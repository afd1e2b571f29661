/*
 * Serves benchmark JSON files from a fixture folder and lets a test script other answers, for one
 * path or for all. A file request is logged, checked for its form, matched to an Answer and handed
 * to respond, which writes at once, after a delay, or parks the responder in m_held. The control
 * routes work on the same m_answers, m_requests and m_held as the C++ methods, so a test can steer
 * the role in process or over HTTP. A parked responder leaves m_held before it is answered, which
 * keeps the release and the time limit from both answering it.
 */
#include "support/fake_backend/benchmark_storage_role.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

namespace quorvalis::test {

namespace {

using Status = QHttpServerResponder::StatusCode;

// Our own fixture files are small; anything larger is not one of them.
constexpr qint64 kFixtureLimit = 1024 * 1024;

// The segments are later joined to a folder path, so each must fit a narrow form: "1", "legend",
// "carry.json" passes, while a bracket of ".." does not.
bool isFilePath(const QString &hero, const QString &bracket, const QString &file)
{
    static const QRegularExpression heroForm(QStringLiteral("^[0-9]{1,12}$"));
    static const QRegularExpression bracketForm(QStringLiteral("^[a-z]{1,32}$"));
    static const QRegularExpression fileForm(QStringLiteral("^[a-z_]{1,32}\\.json$"));
    return heroForm.match(hero).hasMatch() && bracketForm.match(bracket).hasMatch() && fileForm.match(file).hasMatch();
}

} // namespace

bool BenchmarkStorageRole::Request::hasHeader(const QByteArray &name) const
{
    // HTTP header names are case-insensitive, so "authorization" also finds "Authorization".
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

BenchmarkStorageRole::BenchmarkStorageRole() = default;

BenchmarkStorageRole::~BenchmarkStorageRole() = default;

void BenchmarkStorageRole::setAnswer(const QString &path, Answer answer)
{
    m_answers.insert(path, std::move(answer));
}

void BenchmarkStorageRole::releaseStalls()
{
    // The list is emptied before anything is written, so the time-limit timers still pending no
    // longer find their entries and do nothing.
    std::vector<Held> held = std::move(m_held);
    m_held.clear();
    for (const Held &entry : held)
        writeFile(*entry.responder, entry.path);
}

QByteArray BenchmarkStorageRole::hugeBody()
{
    // 10,000 buckets of valid numbers and a note that brings the file to
    // about 5 MiB: within the client's cap, so it is read whole.
    QByteArray body = R"({"note":")" + QByteArray(4 * 1024 * 1024, 'x') + R"(","by_duration":{)";
    // The index at the end keeps the keys distinct although the first number repeats every 40
    // rounds: i = 45 gives "25_45". Number texts, huge exponents and an integer beyond 64 bits
    // keep the JSON valid but strain a client's number handling.
    for (int i = 0; i < 10'000; ++i) {
        if (i > 0)
            body += ',';
        body += '"' + QByteArray::number(20 + i % 40) + '_' + QByteArray::number(i)
            + R"(":{"total_games":12,"kills":1e300,"deaths":"7","net_worth":)" + QByteArray::number(1000 + i)
            + R"(,"assists":-1e300,"last_hits":123456789012345678901234567890})";
    }
    body += "}}";
    return body;
}

QByteArray BenchmarkStorageRole::deepBody()
{
    // Opening and closing brackets balance, so the text is well formed and only its depth is
    // unusual.
    constexpr int kDepth = 10'000;
    return R"({"by_duration":)" + QByteArray(kDepth, '[') + QByteArray(kDepth, ']') + '}';
}

std::optional<BenchmarkStorageRole::Answer> BenchmarkStorageRole::answerFor(const QJsonObject &control)
{
    const QString kind = control.value(QStringLiteral("answer")).toString();
    Answer answer;
    if (kind == u"delay") {
        // Keeps the kind at file, so only the timing changes. The clamp turns 90000 into 60000 and
        // -5 into 0.
        answer.delayMs = std::clamp(control.value(QStringLiteral("delay_ms")).toInt(0), 0, 60'000);
        return answer;
    }
    if (kind == u"status") {
        answer.kind = Answer::Kind::status;
        // Held to three digits: 42 becomes 100 and 700 becomes 599.
        answer.status = std::clamp(control.value(QStringLiteral("status")).toInt(500), 100, 599);
        answer.body = R"({"error":"scripted"})";
        return answer;
    }
    if (kind == u"stall") {
        answer.kind = Answer::Kind::stall;
        return answer;
    }
    if (kind == u"huge" || kind == u"deep" || kind == u"body") {
        answer.kind = Answer::Kind::body;
        answer.body = kind == u"huge" ? hugeBody()
            : kind == u"deep"         ? deepBody()
                                      : control.value(QStringLiteral("body")).toString().toUtf8();
        return answer;
    }
    // Also reached when "answer" is absent, as its text is then empty.
    return std::nullopt;
}

void BenchmarkStorageRole::writeFile(QHttpServerResponder &responder, const QString &path) const
{
    // The path begins with "/", so it is appended as it is. A file that cannot be opened and one
    // over the limit both end in the same 404.
    QFile file(m_root.path() + path);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kFixtureLimit) {
        responder.write(file.readAll(), "application/json");
        return;
    }
    responder.write(QByteArray(R"({"error":"no such file"})"), "application/json", Status::NotFound);
}

void BenchmarkStorageRole::respond(
    const std::shared_ptr<QHttpServerResponder> &responder, const QString &path, const Answer &answer)
{
    // Holds the shared responder and copies of path and answer, because it may run after the route
    // handler and its local Answer are gone.
    const auto write = [this, responder, path, answer] {
        switch (answer.kind) {
        case Answer::Kind::file:
            writeFile(*responder, path);
            return;
        case Answer::Kind::status:
            responder->write(answer.body, "application/json", Status(answer.status));
            return;
        case Answer::Kind::body:
            responder->write(answer.body, "application/json");
            return;
        case Answer::Kind::stall:
            break;
        }
        // Only a stall gets here; the other kinds have returned. An Answer with both a stall and a
        // delay is parked once the delay has passed.
        m_held.push_back({ responder, path });
        // Bounded: a test that never releases still sees its request end.
        QTimer::singleShot(kStallLimit, &m_context, [this, responder] {
            // The responder's pointer identifies the entry, since several stalled requests may
            // have the same path. No match means that releaseStalls has already answered it.
            const auto held = std::find_if(
                m_held.begin(), m_held.end(), [&responder](const Held &entry) { return entry.responder == responder; });
            if (held == m_held.end())
                return;
            // Removed before the 504 is written, so a later release does not answer the same
            // request again.
            m_held.erase(held);
            responder->write(Status::GatewayTimeout);
        });
    };
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, &m_context, write);
    else
        write();
}

void BenchmarkStorageRole::install(QHttpServer &server, const QDir &fixtures)
{
    // The fixture folder mirrors the URL, so kPrefix builds both the folder and the route.
    m_root = QDir(fixtures.filePath(QStringLiteral("sample_backend") + QLatin1String(kPrefix)));
    server.route(QLatin1String(kPrefix) + QStringLiteral("/<arg>/<arg>/<arg>"), QHttpServerRequest::Method::Get,
        [this](const QString &hero, const QString &bracket, const QString &file, const QHttpServerRequest &request,
            QHttpServerResponder &&responder) {
            const QString path = u'/' + hero + u'/' + bracket + u'/' + file;
            // Logged before the form check, so a malformed path is listed as well.
            m_requests << Request { path, request.headers() };
            if (!isFilePath(hero, bracket, file)) {
                responder.write(Status::NotFound);
                return;
            }
            // An answer for the exact path wins over the one stored under the empty path; with
            // neither, a default Answer serves the file.
            const Answer answer = m_answers.value(path, m_answers.value(QString()));
            respond(std::make_shared<QHttpServerResponder>(std::move(responder)), path, answer);
        });

    server.route(QStringLiteral("/control/benchmark-storage"), QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest &request) {
            const QJsonObject control = QJsonDocument::fromJson(request.body()).object();
            const QString path = control.value(QStringLiteral("path")).toString();
            // With a path, only that path's answer goes and the general one, if set, applies to it
            // again. Requests already stalled stay held.
            if (control.value(QStringLiteral("answer")).toString() == u"none") {
                if (path.isEmpty())
                    clearAnswers();
                else
                    m_answers.remove(path);
                return QHttpServerResponse(QJsonObject {});
            }
            // An unknown kind is refused before setAnswer, so the answers scripted so far stay in
            // force.
            std::optional<Answer> answer = answerFor(control);
            if (!answer)
                return QHttpServerResponse(QJsonObject { { "error", "unknown answer" } }, Status::BadRequest);
            setAnswer(path, std::move(*answer));
            return QHttpServerResponse(QJsonObject {});
        });

    server.route(QStringLiteral("/control/benchmark-storage/release"), QHttpServerRequest::Method::Post, [this] {
        releaseStalls();
        return QHttpServerResponse(QJsonObject {});
    });

    server.route(QStringLiteral("/control/benchmark-storage/requests"), QHttpServerRequest::Method::Get, [this] {
        QJsonArray list;
        for (const Request &request : m_requests) {
            QJsonObject headers;
            // Names are lower-cased for lookup. If a header is repeated, the last value replaces
            // the earlier ones here, while m_requests keeps them all.
            for (const auto &[key, value] : request.headers)
                headers.insert(QString::fromLatin1(key).toLower(), QString::fromLatin1(value));
            list.append(QJsonObject { { "path", request.path }, { "headers", headers } });
        }
        return QHttpServerResponse(QJsonObject { { "requests", list } });
    });

    server.route(QStringLiteral("/control/benchmark-storage/requests/clear"), QHttpServerRequest::Method::Post, [this] {
        clearRequests();
        return QHttpServerResponse(QJsonObject {});
    });
}

} // namespace quorvalis::test
