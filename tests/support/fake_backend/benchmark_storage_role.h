#pragma once

// The public benchmark storage: GET
// "/benchmarks/hero_specific/current_week/<hero id>/<bracket>/<role>.json"
// from "<fixtures>/sample_backend/benchmarks/hero_specific/current_week/...",
// 404 for a file it does not hold. No token is asked for; every request is
// logged with its headers, so a test can tell that none was sent.
//
// POST "/control/benchmark-storage" scripts the answers:
//   {"answer": <kind>, "path": "/<hero>/<bracket>/<role>.json" (every file
//    when absent), ...} with kind
//   "delay"   the file (or 404) after "delay_ms";
//   "status"  "status" (500 unless given) with a small JSON body;
//   "stall"   held open until POST "/control/benchmark-storage/release", the
//             role goes, or kStallLimit passes (then 504);
//   "huge"    200 with a valid file of about 5 MiB (10,000 buckets and a
//             long text);
//   "deep"    200 with a file nested 10,000 levels;
//   "body"    200 with "body" as it is (any text);
//   "none"    back to the files.
// GET "/control/benchmark-storage/requests" lists {"path", "headers"} of
// every file request; POST ".../requests/clear" empties the list.

#include "support/fake_backend/fake_backend_role.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QHttpServerResponder;

namespace quorvalis::test {

class BenchmarkStorageRole final : public FakeBackendRole
{
public:
    static constexpr std::chrono::seconds kStallLimit { 60 };
    static constexpr auto kPrefix = "/benchmarks/hero_specific/current_week";

    struct Answer
    {
        enum class Kind { file, status, stall, body };
        Kind kind = Kind::file;
        int status = 200;
        QByteArray body;
        int delayMs = 0;
    };
    struct Request
    {
        // Relative to the storage folder: "/1/legend/carry.json".
        QString path;
        QList<QPair<QByteArray, QByteArray>> headers;

        bool hasHeader(const QByteArray &name) const;
    };

    BenchmarkStorageRole();
    ~BenchmarkStorageRole() override;

    QString name() const override { return QStringLiteral("benchmark_storage"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    // For `path` ("/1/legend/carry.json"), or every file when empty.
    void setAnswer(const QString &path, Answer answer);
    void clearAnswers() { m_answers.clear(); }
    // Answers every stalled request from its file now.
    void releaseStalls();
    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // The answer a control body asks for, none for a kind it does not know.
    static std::optional<Answer> answerFor(const QJsonObject &control);
    static QByteArray hugeBody();
    static QByteArray deepBody();

private:
    struct Held
    {
        std::shared_ptr<QHttpServerResponder> responder;
        QString path;
    };
    void respond(const std::shared_ptr<QHttpServerResponder> &responder, const QString &path, const Answer &answer);
    void writeFile(QHttpServerResponder &responder, const QString &path) const;

    QDir m_root;
    QHash<QString, Answer> m_answers;
    QList<Request> m_requests;
    std::vector<Held> m_held;
    // Timers of delayed and stalled answers go with the role.
    QObject m_context;
};

} // namespace quorvalis::test
