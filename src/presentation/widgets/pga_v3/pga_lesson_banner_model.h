#pragma once

// The lane-lesson banner's state over LessonsProvider: which banner shows
// for the match (and the provider asked for it on completion, a new match
// or role, and every notification, never from a binding), the request
// banner's press rule (a press while a request is out sends nothing) with
// its busy flag and error line, and the texts of both banners.

#include "presentation/providers/lessons_provider.h"
#include "presentation/widgets/pga_v3/pga_lesson_texts.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace quorvalis {

struct LessonsProviderForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::LessonsProvider)
    QML_NAMED_ELEMENT(LessonsProvider)
    QML_UNCREATABLE("start-up makes the one provider")
};

// The request banner of one match: its availability from the provider, and
// what a press does.
class LessonRequestState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::LessonsProvider *lessons READ lessons WRITE setLessons NOTIFY changed)
    Q_PROPERTY(QString matchId READ matchId WRITE setMatchId NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool expired READ expired NOTIFY changed)
    Q_PROPERTY(bool generating READ generating NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(bool showsButton READ showsButton NOTIFY changed)
    Q_PROPERTY(QString ctaLabel READ ctaLabel NOTIFY changed)
    Q_PROPERTY(QString quotaText READ quotaText NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(QString stageLabel READ stageLabel NOTIFY changed)
    Q_PROPERTY(QString generatingKey READ generatingKey NOTIFY changed)

public:
    explicit LessonRequestState(QObject *parent = nullptr);

    LessonsProvider *lessons() const { return m_lessons; }
    void setLessons(LessonsProvider *lessons);
    QString matchId() const { return m_matchId; }
    // A new match starts afresh: not busy, no error, and the answer of a
    // request still out for the old one is dropped.
    void setMatchId(const QString &matchId);

    bool busy() const { return m_busy; }
    QString errorText() const { return m_error; }
    // The match's availability (requestable while none is held).
    LessonFetchResult result() const;
    bool expired() const { return result().availability == LessonAvailability::expired; }
    bool generating() const { return result().availability == LessonAvailability::generating; }
    QString headline() const { return PgaLessonText::requestHeadline(result()); }
    QString body() const { return PgaLessonText::requestBody(result()); }
    bool showsButton() const { return PgaLessonText::showsButton(result()); }
    QString ctaLabel() const { return PgaLessonText::ctaLabel(m_busy, result()); }
    QString quotaText() const { return PgaLessonText::quotaText(result()).value_or(QString()); }
    QString percentText() const { return PgaLessonText::percentText(result()); }
    QString stageLabel() const { return PgaLessonText::stageLabel(result()); }
    QString generatingKey() const { return PgaLessonText::generatingKey(result()); }

    // Asks for the lesson unless a request is out; a refused one keeps its
    // message (possibly none) as the error line.
    Q_INVOKABLE void request();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> send(QPointer<LessonRequestState> self, quint64 generation);
    void onProviderChanged();

    QPointer<LessonsProvider> m_lessons;
    QMetaObject::Connection m_listening;
    QString m_matchId;
    bool m_busy = false;
    QString m_error;
    LessonAvailability m_shownAvailability = LessonAvailability::none;
    quint64 m_generation = 0;
};

// Which banner a match shows, and the ready lesson's texts.
class PgaLessonBannerModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(quorvalis::LessonsProvider *lessons READ lessons WRITE setLessons NOTIFY inputsChanged)
    Q_PROPERTY(QString matchId READ matchId WRITE setMatchId NOTIFY inputsChanged)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY inputsChanged)
    // "hidden", "skeleton", "request" or "cinematic".
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    // "lesson_<match>" or "request_<match>": a new key is a fresh banner.
    Q_PROPERTY(QString viewKey READ viewKey NOTIFY changed)
    Q_PROPERTY(QString windowTag READ windowTag NOTIFY changed)
    Q_PROPERTY(QString cinematicBody READ cinematicBody NOTIFY changed)
    // The lesson count as written in the body.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString countWord READ countWord NOTIFY changed)
    Q_PROPERTY(QString viewerUrl READ viewerUrl NOTIFY changed)
    // The first two moments: {time, label, danger}.
    Q_PROPERTY(QVariantList moments READ moments NOTIFY changed)

public:
    explicit PgaLessonBannerModel(QObject *parent = nullptr);

    LessonsProvider *lessons() const { return m_lessons; }
    void setLessons(LessonsProvider *lessons);
    QString matchId() const { return m_matchId; }
    void setMatchId(const QString &matchId);
    QString role() const { return m_role; }
    void setRole(const QString &role);

    PgaLessonBannerKind bannerKind() const;
    QString kind() const;
    QString viewKey() const;
    QString windowTag() const;
    QString cinematicBody() const;
    QString countText() const;
    QString countWord() const;
    QString viewerUrl() const;
    QVariantList moments() const;
    // Where moment tag 0 or 1 sits over a route of that size.
    Q_INVOKABLE QPointF momentPosition(int index, qreal width, qreal height) const;

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    std::optional<LessonFetchResult> result() const;
    std::optional<LessonReviewModel> lesson() const;
    void askProvider();

    QPointer<LessonsProvider> m_lessons;
    QMetaObject::Connection m_listening;
    QString m_matchId;
    QString m_role;
    bool m_complete = false;
};

} // namespace quorvalis
