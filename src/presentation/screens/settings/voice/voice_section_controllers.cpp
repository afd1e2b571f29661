/*
 * Runs the voice feedback, voice choice and voice volume sections of the settings page over one
 * shared base. The base loads a section when it is opened and again when the coach becomes ready,
 * and numbers each load so that an answer arriving late can be told from the current one. User
 * actions start detached coroutines that ask the coach first and, for the switch and the voice
 * choice, change the shown state only once the coach has accepted. A section can be destroyed
 * while a call is pending, so the coroutines hold guarded pointers and test them after each wait
 * before touching members.
 */
#include "presentation/screens/settings/voice/voice_section_controllers.h"

#include "core/services/coach/supervision/coach_install.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"

#include <QDebug>
#include <QSet>

#include <cmath>

namespace quorvalis {

namespace {

// Created on first use and shared by the three sections. A controller takes its own copy when it
// is constructed, so a later install does not reach controllers that already exist.
VoiceSectionController::Collaborators &installed()
{
    static VoiceSectionController::Collaborators collaborators;
    return collaborators;
}

QString lowerText(const QString &text)
{
    return text.toLower();
}

// A text member of a coach's voice entry, cut to `limit` characters; none
// when it is not a text.
std::optional<QString> textAt(const Json &entry, const char *key, qsizetype limit)
{
    const Json &value = jsonAt(entry, key);
    if (!value.is_string())
        return std::nullopt;
    const std::string &raw = value.get_ref<const std::string &>();
    // Cut the bytes first so a huge name is never decoded whole; four bytes
    // hold any one character.
    const qsizetype bytes = std::min<qsizetype>(qsizetype(raw.size()), limit * 4 + 4);
    // The byte cut can split a character, but the damaged end lies past `limit` and is truncated
    // below. A UTF-16 unit takes at most three UTF-8 bytes, so with a limit of 10 the 44 bytes
    // decode to more than 10 units before the damaged end.
    QString text = QString::fromUtf8(raw.data(), bytes);
    if (text.size() > limit || qsizetype(raw.size()) > bytes) {
        text.truncate(limit);
        // Never end on half of a surrogate pair.
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
        // The ellipsis is added after the cut, so a shortened text can be one character longer
        // than `limit`.
        text = text.trimmed() + QChar(0x2026);
    }
    return text;
}

} // namespace

// ---- shared ---------------------------------------------------------------

void VoiceSectionController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

const VoiceSectionController::Collaborators &VoiceSectionController::installedCollaborators()
{
    return installed();
}

VoiceSectionController::VoiceSectionController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    // Recorded before the connection is made, so a coach that is ready from the start is not taken
    // for one that has just become ready at the first notification.
    m_wasReady = coachReady();
    if (m_c.source)
        connect(m_c.source, &VoiceSettingsSource::changed, this, &VoiceSectionController::sourceChanged);
}

VoiceSectionController::~VoiceSectionController()
{
    m_closed = true;
}

bool VoiceSectionController::coachReady() const
{
    return m_c.source && m_c.source->coachReady();
}

bool VoiceSectionController::interactive() const
{
    return coachReady() && !m_loading;
}

void VoiceSectionController::open()
{
    // Opening works once: a second call, or a call after close(), starts no load.
    if (m_opened || m_closed)
        return;
    m_opened = true;
    startLoad();
}

void VoiceSectionController::close()
{
    m_closed = true;
}

// Begins a new load and makes the earlier ones outdated by raising the generation. The loading
// flag must be set before load() is called, because a load with nothing to wait for reaches
// finishLoading() before the call returns; setting the flag afterwards would leave the section
// loading.
void VoiceSectionController::startLoad()
{
    const int generation = ++m_generation;
    m_loading = true;
    Q_EMIT changed();
    runDetached(load(generation), QStringLiteral("voice section load"));
}

void VoiceSectionController::finishLoading(int generation)
{
    // An outdated load must not clear the flag, since it now belongs to the load that replaced it.
    if (stale(generation))
        return;
    m_loading = false;
    Q_EMIT changed();
}

// Reloads only on the step from not ready to ready. The new readiness is remembered even when the
// section is closed or unopened. startLoad() sends changed() itself, so the other branch is the
// one that has to send it here.
void VoiceSectionController::sourceChanged()
{
    const bool ready = coachReady();
    const bool turnedReady = ready && !m_wasReady;
    m_wasReady = ready;
    if (m_closed)
        return;
    // What was read while the coach was not ready is only the defaults.
    if (turnedReady && m_opened)
        startLoad();
    else
        Q_EMIT changed();
}

void VoiceSectionController::setSaving(bool saving)
{
    // Views are notified only when the flag really changes.
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT changed();
}

void VoiceSectionController::logEvent(const QString &name, const QVariantMap &parameters) const
{
    if (m_c.logEvent)
        m_c.logEvent(name, parameters);
}

void VoiceSectionController::debug(const QString &line) const
{
    if (m_c.debug)
        m_c.debug(line);
    else
        qDebug().noquote() << line;
}

// Awaits a yes-or-no call to the coach and turns an exception into a logged false, so callers
// handle a refusal and a failure alike. The call and the failure text are taken by value so that
// they live in this coroutine while it is suspended. The section may be gone when the call fails;
// then nothing is logged and false is still returned.
QCoro::Task<bool> VoiceSectionController::answerOrFalse(QCoro::Task<bool> call, QString failure)
{
    QPointer<VoiceSectionController> self(this);
    try {
        co_return co_await std::move(call);
    } catch (...) {
        if (self)
            debug(failure + exceptionMessage(std::current_exception()));
    }
    co_return false;
}

Clock &VoiceSectionController::clock() const
{
    return m_c.clock ? *m_c.clock : Clock::system();
}

// ---- voice feedback -------------------------------------------------------

VoiceFeedbackSectionController::VoiceFeedbackSectionController(QObject *parent)
    : VoiceFeedbackSectionController(installedCollaborators(), parent)
{ }

// The result line needs clock(), which reads the collaborators; the base is constructed first, so
// they are in place by then.
VoiceFeedbackSectionController::VoiceFeedbackSectionController(Collaborators collaborators, QObject *parent)
    : VoiceSectionController(std::move(collaborators), parent), m_resultLine(new ResultLineController(clock(), this))
{ }

VoiceFeedbackSectionController::~VoiceFeedbackSectionController()
{
    // The result line is a child object and is deleted only later by QObject's destructor, so it
    // is still valid here.
    m_resultLine->dispose();
}

// Saving blocks the switch as well, unlike in the voice and volume sections, because the next tap
// is worked out from m_enabled, which does not change until the coach has answered.
bool VoiceFeedbackSectionController::interactive() const
{
    return coachReady() && !loading() && !saving();
}

QString VoiceFeedbackSectionController::statusText() const
{
    // A coach that is not ready outranks loading and saving, so the hint to launch it is not
    // hidden by either.
    if (!coachReady())
        return kLaunchText;
    if (loading())
        return QStringLiteral("Loading…");
    if (saving())
        return QStringLiteral("Saving…");
    return m_enabled ? kOnText : kOffText;
}

// Reads the switch state from the coach. With no coach, no answer or an exception the earlier
// value stays, and finishLoading() is still reached so that the section does not keep loading.
QCoro::Task<> VoiceFeedbackSectionController::load(int generation)
{
    QPointer<VoiceFeedbackSectionController> self(this);
    QPointer<VoiceSettingsSource> source = m_c.source;
    if (source && source->coachReady()) {
        try {
            const std::optional<bool> available = co_await source->isTtsAvailable();
            // Tested after the wait: the section may have been destroyed, or a newer load may have
            // started whose result must not be overwritten.
            if (!self || stale(generation))
                co_return;
            if (available)
                m_enabled = *available;
        } catch (...) {
            if (!self)
                co_return;
            debug(QStringLiteral("Failed to load voice feedback status: ")
                + exceptionMessage(std::current_exception()));
        }
    }
    if (self)
        finishLoading(generation);
}

void VoiceFeedbackSectionController::switchTapped()
{
    if (isClosed())
        return;
    if (!interactive()) {
        m_resultLine->show(kLaunchText, true);
        return;
    }
    // The target is fixed before logging and sending, so both use the same value. The event
    // records what the user asked for, whether or not the coach accepts it.
    const bool wanted = !m_enabled;
    logEvent(QStringLiteral("tab_voicecoach_settings"),
        { { QStringLiteral("enabled"), wanted ? QStringLiteral("true") : QStringLiteral("false") } });
    toggle(wanted);
}

void VoiceFeedbackSectionController::toggle(bool enabled)
{
    if (isClosed())
        return;
    if (!coachReady()) {
        m_resultLine->show(VoiceChangeSectionController::kTryLaterText, true);
        return;
    }
    runDetached(toggleTask(enabled), QStringLiteral("voice feedback toggle"));
}

// Sends the new state and moves the switch only after the coach accepts, so a refusal needs no
// rollback. Without a source nothing is sent, and the result counts as not changed.
QCoro::Task<> VoiceFeedbackSectionController::toggleTask(bool enabled)
{
    QPointer<VoiceFeedbackSectionController> self(this);
    QPointer<VoiceSettingsSource> source = m_c.source;
    setSaving(true);
    bool taken = false;
    if (source)
        taken = co_await answerOrFalse(
            source->toggleTTSFeedback(enabled), QStringLiteral("Failed to update voice feedback status: "));
    // A section closed during the wait gets no result line and no state change, even if the coach
    // accepted.
    if (!self || isClosed())
        co_return;
    setSaving(false);
    if (!taken) {
        // The coach still has the old state, and so does the switch.
        m_resultLine->show(kNotChangedText, true);
        co_return;
    }
    m_enabled = enabled;
    Q_EMIT changed();
    m_resultLine->show(enabled ? QStringLiteral("Voice coaching on") : QStringLiteral("Voice coaching off"));
}

// ---- voice change ---------------------------------------------------------

VoiceChangeSectionController::VoiceChangeSectionController(QObject *parent)
    : VoiceChangeSectionController(installedCollaborators(), parent)
{ }

VoiceChangeSectionController::VoiceChangeSectionController(Collaborators collaborators, QObject *parent)
    : VoiceSectionController(std::move(collaborators), parent), m_resultLine(new ResultLineController(clock(), this))
{ }

VoiceChangeSectionController::~VoiceChangeSectionController()
{
    m_resultLine->dispose();
}

// Builds the shown list from the coach's entries, in their order. Entries without a usable id are
// skipped, and of two with the same id the first is kept: ids "a", "a" and " " give one voice. The
// cap counts accepted voices, so skipped entries do not use it up.
QList<VoiceChangeSectionController::Voice> VoiceChangeSectionController::voicesFrom(const QList<Json> &list)
{
    QList<Voice> voices;
    QSet<QString> seen;
    for (const Json &entry : list) {
        if (voices.size() >= kMaxVoices)
            break;
        const Json &idValue = jsonAt(entry, "id");
        // An id is sent back to the coach as it is, so one that would have
        // to be cut is left out rather than changed.
        if (!idValue.is_string() || idValue.get_ref<const std::string &>().size() > std::size_t(kMaxIdLength) * 4)
            continue;
        // Decoded only after the byte size was checked, so a huge id is never converted. The
        // character length is checked again below, because the byte limit allows for four bytes a
        // character and plain ASCII could still be too long.
        const QString id = QString::fromStdString(idValue.get_ref<const std::string &>());
        if (id.trimmed().isEmpty() || id.size() > kMaxIdLength || seen.contains(id))
            continue;
        seen.insert(id);
        Voice voice;
        voice.id = id;
        voice.name = textAt(entry, "name", kMaxNameLength).value_or(QString());
        // A missing or blank name falls back to the id, so each row has something to show.
        if (voice.name.trimmed().isEmpty())
            voice.name = id;
        voice.description = textAt(entry, "description", kMaxDescriptionLength).value_or(QString());
        voices.append(voice);
    }
    return voices;
}

bool VoiceChangeSectionController::interactive() const
{
    return coachReady() && !loading();
}

QString VoiceChangeSectionController::statusText() const
{
    if (!coachReady())
        return kLaunchText;
    if (loading())
        return QStringLiteral("Loading voices…");
    if (saving())
        return QStringLiteral("Saving…");
    if (m_voices.isEmpty())
        return kNoVoicesText;
    // Falls back to the id itself when the selected voice is not in the list.
    return voiceName(m_selectedId);
}

QString VoiceChangeSectionController::buttonText() const
{
    return m_listOpen ? QStringLiteral("Done") : QStringLiteral("Change voice");
}

QString VoiceChangeSectionController::voiceName(const QString &id) const
{
    for (const Voice &voice : m_voices) {
        if (voice.id == id)
            return voice.name;
    }
    return id;
}

QVariantList VoiceChangeSectionController::voices() const
{
    QVariantList list;
    list.reserve(m_voices.size());
    for (const Voice &voice : m_voices) {
        list.append(QVariantMap {
            { QStringLiteral("id"), voice.id },
            { QStringLiteral("name"), voice.name },
            { QStringLiteral("description"), voice.description },
        });
    }
    return list;
}

// The row to focus when the list opens: -1 with no voices, the selected voice's row when it is
// listed, else the first. With the second of three voices selected it is 1.
int VoiceChangeSectionController::focusIndex() const
{
    if (m_voices.isEmpty())
        return -1;
    for (qsizetype i = 0; i < m_voices.size(); ++i) {
        if (m_voices.at(i).id == m_selectedId)
            return int(i);
    }
    return 0;
}

// Reads the voice list and then the current voice, and applies both only after both answers are
// in. If either call throws, the list and the selection stay as they were.
QCoro::Task<> VoiceChangeSectionController::load(int generation)
{
    QPointer<VoiceChangeSectionController> self(this);
    QPointer<VoiceSettingsSource> source = m_c.source;
    if (source && source->coachReady()) {
        try {
            const std::optional<QList<Json>> list = co_await source->getAvailableVoices();
            // The source is tested here as well because the next call goes through it; after that
            // call only the section's own members are used.
            if (!self || stale(generation) || !source)
                co_return;
            const std::optional<QString> current = co_await source->getCurrentVoice();
            if (!self || stale(generation))
                co_return;
            if (list) {
                QList<Voice> voices = voicesFrom(*list);
                // An empty or wholly unusable list does not replace voices that were loaded
                // earlier.
                if (!voices.isEmpty()) {
                    m_voices = std::move(voices);
                    Q_EMIT voicesChanged();
                }
            }
            // A blank or overlong id is ignored and the earlier selection stays.
            if (current && !current->trimmed().isEmpty() && current->size() <= kMaxIdLength)
                m_selectedId = *current;
        } catch (...) {
            if (!self)
                co_return;
            debug(QStringLiteral("Failed to load voices: ") + exceptionMessage(std::current_exception()));
        }
    }
    if (self)
        finishLoading(generation);
}

void VoiceChangeSectionController::buttonTapped()
{
    if (isClosed())
        return;
    if (!interactive()) {
        m_resultLine->show(kTryLaterText, true);
        return;
    }
    toggleList();
}

void VoiceChangeSectionController::toggleList()
{
    m_listOpen = !m_listOpen;
    // Sent before focusRequested(), so that views learn the list is open before they are asked to
    // move focus into it.
    Q_EMIT changed();
    logEvent(QStringLiteral("tab_voiceselect_settings"),
        { { QStringLiteral("action_type"), m_listOpen ? QStringLiteral("dropdown_open") : QStringLiteral("dropdown_close") },
            { QStringLiteral("voice_name"), lowerText(m_selectedId) } });
    if (m_listOpen)
        Q_EMIT focusRequested();
}

void VoiceChangeSectionController::chooseVoice(const QString &id)
{
    if (isClosed())
        return;
    if (!coachReady()) {
        m_resultLine->show(kTryLaterText, true);
        return;
    }
    runDetached(chooseTask(id), QStringLiteral("voice change"));
}

// Asks the coach to use the voice and selects it only when accepted. A refused choice leaves the
// old voice selected.
QCoro::Task<> VoiceChangeSectionController::chooseTask(QString id)
{
    QPointer<VoiceChangeSectionController> self(this);
    QPointer<VoiceSettingsSource> source = m_c.source;
    setSaving(true);
    bool taken = false;
    if (source)
        taken = co_await answerOrFalse(source->setMentorVoice(id), QStringLiteral("Failed to change voice: "));
    if (!self || isClosed())
        co_return;
    setSaving(false);
    if (!taken) {
        m_resultLine->show(kNotChangedText, true);
        co_return;
    }
    // Choosing the voice already in use is still sent to the coach and confirmed in the result
    // line, but sends no further change notification and logs no event.
    if (id != m_selectedId) {
        m_selectedId = id;
        Q_EMIT changed();
        logEvent(QStringLiteral("tab_voiceselect_settings"),
            { { QStringLiteral("action_type"), QStringLiteral("select_voice") },
                { QStringLiteral("voice_name"), lowerText(id) }, { QStringLiteral("source"), QStringLiteral("tap") } });
    }
    m_resultLine->show(QStringLiteral("Voice changed to ") + voiceName(id));
}

void VoiceChangeSectionController::previewVoice(const QString &id)
{
    // One preview at a time: a request is dropped while another is pending.
    if (isClosed() || !coachReady() || m_pendingPreview)
        return;
    // Must be set before the task starts. A task without a source finishes at once and clears it;
    // setting it afterwards would block every later preview.
    m_pendingPreview = id;
    m_failedPreview.reset();
    Q_EMIT changed();
    logEvent(QStringLiteral("tab_voiceselect_settings"),
        { { QStringLiteral("action_type"), QStringLiteral("preview_voice") },
            { QStringLiteral("voice_name"), lowerText(id) } });
    runDetached(previewTask(id), QStringLiteral("voice preview"));
}

QCoro::Task<> VoiceChangeSectionController::previewTask(QString id)
{
    QPointer<VoiceChangeSectionController> self(this);
    QPointer<VoiceSettingsSource> source = m_c.source;
    bool played = false;
    if (source)
        played = co_await answerOrFalse(source->previewMentorVoice(id), QStringLiteral("Failed to preview voice: "));
    if (!self || isClosed())
        co_return;
    // Cleared on success and failure alike, so another preview can start; a failed id is kept in
    // m_failedPreview until the next attempt.
    m_pendingPreview.reset();
    if (played)
        m_failedPreview.reset();
    else
        m_failedPreview = id;
    Q_EMIT changed();
    if (played)
        m_resultLine->show(QStringLiteral("Playing preview for ") + voiceName(id));
    else
        m_resultLine->show(QStringLiteral("Couldn't play a preview for ") + voiceName(id)
                + QStringLiteral(". Check the coach is running and try again."),
            true);
}

// ---- voice volume ---------------------------------------------------------

VoiceVolumeSectionController::VoiceVolumeSectionController(QObject *parent)
    : VoiceVolumeSectionController(installedCollaborators(), parent)
{ }

VoiceVolumeSectionController::VoiceVolumeSectionController(Collaborators collaborators, QObject *parent)
    : VoiceSectionController(std::move(collaborators), parent)
{ }

// Reads a saved volume and gives none for anything but a finite number from 0 to 100, both ends
// included. " 55.5 " gives 55.5, while "abc", "nan" and "101" give none.
std::optional<double> VoiceVolumeSectionController::storedVolume(const std::optional<QString> &text)
{
    // A stored value is outside input too; the length cap keeps a huge one
    // from being parsed at all.
    if (!text || text->size() > 32)
        return std::nullopt;
    bool ok = false;
    const double volume = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(volume) || volume < 0 || volume > 100)
        return std::nullopt;
    return volume;
}

bool VoiceVolumeSectionController::interactive() const
{
    return coachReady() && !loading();
}

QString VoiceVolumeSectionController::statusText() const
{
    if (!coachReady())
        return kLaunchText;
    if (loading())
        return QStringLiteral("Loading…");
    if (saving())
        return QStringLiteral("Saving…");
    return kIdleText;
}

QString VoiceVolumeSectionController::volumeText() const
{
    // The stored value may have a fraction and only the text is rounded: 54.6 reads "55%".
    return QString::number(qRound(m_volume)) + QLatin1Char('%');
}

// Shows the saved volume first, which works without a running coach, and then lets the coach's own
// answer replace it. If the coach gives no usable answer or the call fails, the saved or earlier
// volume stays.
QCoro::Task<> VoiceVolumeSectionController::load(int generation)
{
    QPointer<VoiceVolumeSectionController> self(this);
    QPointer<VoiceSettingsSource> source = m_c.source;
    try {
        if (const std::optional<double> stored = storedVolume(m_c.storedVolume ? m_c.storedVolume() : std::nullopt)) {
            m_volume = *stored;
            Q_EMIT changed();
        }
    } catch (...) {
        debug(QStringLiteral("Failed to load volume: ") + exceptionMessage(std::current_exception()));
    }
    if (source && source->coachReady()) {
        try {
            const std::optional<int> answer = co_await source->getMentorVolume();
            if (!self || stale(generation))
                co_return;
            // A coach's answer outside 0 to 100 is not a volume.
            if (answer && *answer >= 0 && *answer <= 100)
                m_volume = *answer;
        } catch (...) {
            if (!self)
                co_return;
            debug(QStringLiteral("Failed to load volume: ") + exceptionMessage(std::current_exception()));
        }
    }
    if (self)
        finishLoading(generation);
}

// Follows the slider without telling the coach; only release() sends and stores the value.
void VoiceVolumeSectionController::drag(double volume)
{
    // A value that is not finite is refused here because clamping would let NaN through.
    if (isClosed() || !interactive() || !std::isfinite(volume))
        return;
    m_volume = std::clamp(volume, 0.0, 100.0);
    Q_EMIT changed();
}

void VoiceVolumeSectionController::release(double volume)
{
    if (isClosed() || !interactive() || !std::isfinite(volume))
        return;
    // Values beyond the ends are pulled in: 130 becomes 100 and -5 becomes 0.
    m_volume = std::clamp(volume, 0.0, 100.0);
    Q_EMIT changed();
    // The coach gets a whole number while m_volume keeps its fraction: 54.6 is sent as 55.
    runDetached(saveTask(int(std::lround(m_volume))), QStringLiteral("voice volume save"));
}

// Sends the volume to the coach and then stores it. If the coach call throws, the store step is
// skipped, so the saved volume does not change.
QCoro::Task<> VoiceVolumeSectionController::saveTask(int volume)
{
    QPointer<VoiceVolumeSectionController> self(this);
    QPointer<VoiceSettingsSource> source = m_c.source;
    if (!source || !source->coachReady())
        co_return;
    setSaving(true);
    // Copied into the coroutine so that the save can still be stored, and a failure still logged,
    // when the section is destroyed during the wait. Reading m_c after that point would touch a
    // dead object.
    const auto store = m_c.storeVolume;
    const auto debugLine = m_c.debug;
    try {
        co_await source->setMentorVolume(volume);
        if (store)
            co_await store(QString::number(volume));
    } catch (...) {
        const QString line = QStringLiteral("Failed to save volume: ") + exceptionMessage(std::current_exception());
        // With the section gone, its debug() cannot be called; the copied logger is used, or
        // qDebug when none was given.
        if (self)
            debug(line);
        else if (debugLine)
            debugLine(line);
        else
            qDebug().noquote() << line;
    }
    if (self && !isClosed())
        setSaving(false);
}

} // namespace quorvalis
