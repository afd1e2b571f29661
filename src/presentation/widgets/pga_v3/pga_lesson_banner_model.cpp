/*
 * Keeps the lesson banners in step with a LessonsProvider for one match. PgaLessonBannerModel asks
 * the provider to load the match once its inputs are complete and the role is eligible, then
 * derives the banner kind and texts from what the provider holds at the moment of reading.
 * LessonRequestState runs the request button: request marks it busy and starts a detached
 * coroutine, whose answer counts only while the generation is unchanged. Neither class keeps its
 * own copy of the result, so both emit changed to make bindings read again.
 */
#include "presentation/widgets/pga_v3/pga_lesson_banner_model.h"

#include "core/utils/detached_task.h"
#include "presentation/widgets/pga_v3/pga_lesson_route.h"

#include <algorithm>

namespace quorvalis {

LessonRequestState::LessonRequestState(QObject *parent) : QObject(parent)
{ }

void LessonRequestState::setLessons(LessonsProvider *lessons)
{
    if (lessons == m_lessons)
        return;
    // Without this the former provider would go on calling onProviderChanged. Disconnecting an
    // empty connection, as on the first call, does nothing.
    disconnect(m_listening);
    m_lessons = lessons;
    if (lessons)
        m_listening = connect(lessons, &LessonsProvider::changed, this, &LessonRequestState::onProviderChanged);
    // Sets the baseline for onProviderChanged, so the new provider's first notification is
    // compared with its own state and not with the former one's.
    m_shownAvailability = result().availability;
    Q_EMIT changed();
}

void LessonRequestState::setMatchId(const QString &matchId)
{
    if (matchId == m_matchId)
        return;
    m_matchId = matchId;
    m_busy = false;
    m_error.clear();
    // Makes a send still waiting drop its answer. Going from match A to B and back raises the
    // number twice, so an old answer for A is dropped as well, which comparing match ids would
    // miss.
    ++m_generation;
    m_shownAvailability = result().availability;
    Q_EMIT changed();
}

LessonFetchResult LessonRequestState::result() const
{
    const std::optional<LessonFetchResult> held = m_lessons ? m_lessons->availabilityFor(m_matchId) : std::nullopt;
    // Having no provider and having no result yet look the same here: both leave the button
    // available.
    return held ? *held : LessonFetchResult { .availability = LessonAvailability::requestable };
}

void LessonRequestState::onProviderChanged()
{
    const LessonAvailability now = result().availability;
    // The error line goes only when the availability changes, so a refusal's message outlasts
    // notifications that leave it as it was.
    if (now != m_shownAvailability) {
        m_shownAvailability = now;
        m_error.clear();
    }
    Q_EMIT changed();
}

void LessonRequestState::request()
{
    if (m_busy || !m_lessons)
        return;
    // Set before changed is emitted, so a press made from within a handler of that signal is
    // already turned away.
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    runDetached(send(QPointer(this), m_generation), QStringLiteral("lesson request"));
}

// Static and given a QPointer, because the object may be destroyed while the request is out. It is
// used unchecked up to the co_await, so the caller must pass a live object; after that it has to
// be tested again.
QCoro::Task<> LessonRequestState::send(QPointer<LessonRequestState> self, quint64 generation)
{
    const QPointer<LessonsProvider> lessons = self->m_lessons;
    const LessonRequestResult answer = co_await lessons->requestLesson(self->m_matchId);
    // Gone, or now showing another match: the answer is not this banner's.
    if (!self || self->m_generation != generation)
        co_return;
    // Reached only by the current generation. After a change of match setMatchId has already
    // cleared the flag, and a request for the new match may have set it again.
    self->m_busy = false;
    if (!answer.accepted)
        self->m_error = answer.message.value_or(QString());
    Q_EMIT self->changed();
}

PgaLessonBannerModel::PgaLessonBannerModel(QObject *parent) : QObject(parent)
{ }

void PgaLessonBannerModel::setLessons(LessonsProvider *lessons)
{
    if (lessons == m_lessons)
        return;
    disconnect(m_listening);
    m_lessons = lessons;
    if (lessons) {
        // The model is the connection's context object, so Qt drops the lambda when the model is
        // destroyed and the captured pointer is not used afterwards.
        m_listening = connect(lessons, &LessonsProvider::changed, this, [this] {
            askProvider();
            Q_EMIT changed();
        });
    }
    Q_EMIT inputsChanged();
    askProvider();
    Q_EMIT changed();
}

// Follows the same order as the other setters: store, announce the input, ask the provider, then
// emit changed, so bindings on the derived texts read the state left by the asking.
void PgaLessonBannerModel::setMatchId(const QString &matchId)
{
    if (matchId == m_matchId)
        return;
    m_matchId = matchId;
    Q_EMIT inputsChanged();
    askProvider();
    Q_EMIT changed();
}

void PgaLessonBannerModel::setRole(const QString &role)
{
    if (role == m_role)
        return;
    m_role = role;
    Q_EMIT inputsChanged();
    askProvider();
    Q_EMIT changed();
}

void PgaLessonBannerModel::componentComplete()
{
    // Has to be set before askProvider, which does nothing until then; the setters called earlier
    // have therefore asked for nothing.
    m_complete = true;
    askProvider();
    Q_EMIT changed();
}

void PgaLessonBannerModel::askProvider()
{
    // Before completion every input may still change; a match that is not
    // eligible asks nothing.
    if (m_complete && m_lessons && PgaLessonText::roleEligible(m_role))
        m_lessons->ensureLoaded(m_matchId);
}

// Unlike LessonRequestState::result, this keeps the empty case apart, so that kindFor is told when
// nothing is held.
std::optional<LessonFetchResult> PgaLessonBannerModel::result() const
{
    return m_lessons ? m_lessons->availabilityFor(m_matchId) : std::nullopt;
}

std::optional<LessonReviewModel> PgaLessonBannerModel::lesson() const
{
    // Empty both when no result is held and when the held one has no lesson; the text readers
    // below turn that into empty strings and a count of 0.
    const std::optional<LessonFetchResult> held = result();
    return held && held->lesson ? held->lesson : std::nullopt;
}

PgaLessonBannerKind PgaLessonBannerModel::bannerKind() const
{
    // The role is tested first, so an ineligible one hides the banner even if the provider holds a
    // lesson for the match.
    if (!PgaLessonText::roleEligible(m_role))
        return PgaLessonBannerKind::hidden;
    return PgaLessonText::kindFor(result());
}

QString PgaLessonBannerModel::kind() const
{
    switch (bannerKind()) {
    case PgaLessonBannerKind::skeleton:
        return QStringLiteral("skeleton");
    case PgaLessonBannerKind::request:
        return QStringLiteral("request");
    case PgaLessonBannerKind::cinematic:
        return QStringLiteral("cinematic");
    // Listed by name in place of a default, so compilers that check enum switches can point out a
    // kind added later.
    case PgaLessonBannerKind::hidden:
        break;
    }
    return QStringLiteral("hidden");
}

// The prefix follows the kind, so match 42 goes from request_42 to lesson_42 once its lesson is
// ready. Skeleton and hidden share the empty key.
QString PgaLessonBannerModel::viewKey() const
{
    switch (bannerKind()) {
    case PgaLessonBannerKind::request:
        return QStringLiteral("request_") + m_matchId;
    case PgaLessonBannerKind::cinematic:
        return QStringLiteral("lesson_") + m_matchId;
    default:
        return {};
    }
}

QString PgaLessonBannerModel::windowTag() const
{
    const std::optional<LessonReviewModel> held = lesson();
    return held ? PgaLessonText::windowTag(*held) : QString();
}

QString PgaLessonBannerModel::cinematicBody() const
{
    const std::optional<LessonReviewModel> held = lesson();
    return held ? PgaLessonText::cinematicBody(*held) : QString();
}

QString PgaLessonBannerModel::countText() const
{
    const std::optional<LessonReviewModel> held = lesson();
    return QString::number(held ? held->lessonCount : 0);
}

QString PgaLessonBannerModel::countWord() const
{
    const std::optional<LessonReviewModel> held = lesson();
    return PgaLessonText::countWord(held ? held->lessonCount : 0);
}

QString PgaLessonBannerModel::viewerUrl() const
{
    const std::optional<LessonReviewModel> held = lesson();
    return held ? held->visualHtmlUrl : QString();
}

QVariantList PgaLessonBannerModel::moments() const
{
    QVariantList list;
    const std::optional<LessonReviewModel> held = lesson();
    if (!held)
        return list;
    // Bounded by the list's size as well: one moment gives one entry, and none gives an empty
    // list.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, held->moments.size()); ++i) {
        const LessonMoment &moment = held->moments[i];
        list << QVariantMap { { QStringLiteral("time"), moment.time }, { QStringLiteral("label"), moment.label },
            { QStringLiteral("danger"), moment.danger } };
    }
    return list;
}

QPointF PgaLessonBannerModel::momentPosition(int index, qreal width, qreal height) const
{
    return PgaLessonRoute::momentTagPosition(index, { width, height });
}

} // namespace quorvalis
