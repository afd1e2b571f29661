#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvalis {

class MotionEnvironment;

// The edge a selection fill is anchored to (the toolkit's axis directions,
// in their order).
enum class SweepDirection { up, right, down, left };

// Part of an item's width, 0 at its left edge and 1 at its right.
struct SweepSpan
{
    qreal start = 0;
    qreal end = 1;
    bool operator==(const SweepSpan &) const = default;
};

// What an item needs to know about a travel passing through its row.
struct SweepCue
{
    // The travelling highlight covers the middle of this item right now.
    bool lit = false;
    // This item is where the running travel ends.
    bool arriving = false;
    bool operator==(const SweepCue &) const = default;
};

// The fill rectangle of one item at sweep progress t (clamped to 0..1).
QRectF sweepRect(QSizeF size, SweepDirection direction, qreal t);

// Where a row without a relay sends each item's fill.
SweepDirection selectSweepDirectionForSegment(int selected, int segment, std::optional<int> previous);

// One highlight for a whole row: when the selection jumps over several
// items, the fill leaves the old item, passes over each item in between hop
// by hop, and grows into the new one. Adjacent moves, reduced motion and the
// background leave the items to their own sweeps.
class SweepRelay : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Bumped whenever the fills or cues may have changed; views bind to it.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(int epoch READ epoch NOTIFY changed)
    Q_PROPERTY(bool travelling READ travelling NOTIFY changed)
    Q_PROPERTY(qreal progress READ progress NOTIFY changed)
    Q_PROPERTY(bool forward READ forward NOTIFY changed)

public:
    static constexpr int kTravelMs = 320;

    explicit SweepRelay(QObject *parent = nullptr);
    SweepRelay(MotionEnvironment &environment, QObject *parent);

    int revision() const { return m_revision; }
    int epoch() const { return m_epoch; }
    bool travelling() const { return m_source >= 0; }
    qreal progress() const { return m_t; }
    bool forward() const { return m_forward; }
    int source() const { return m_source; }
    int destination() const { return m_destination; }
    qreal hopShare() const { return m_hopShare; }

    // Called by the row with the selected index (negative: nothing selected)
    // whenever it lays its items out; only a change of index does anything.
    Q_INVOKABLE void select(int index);
    // The direction to give an item's own sweep.
    Q_INVOKABLE int edgeFor(bool selected) const { return int(edge(selected)); }
    SweepDirection edge(bool selected) const
    {
        return selected == m_forward ? SweepDirection::left : SweepDirection::right;
    }

    SweepCue cueFor(int index) const;
    Q_INVOKABLE bool lit(int index) const { return cueFor(index).lit; }
    Q_INVOKABLE bool arriving(int index) const { return cueFor(index).arriving; }
    // The absolute span of an item in the running travel, none when it takes
    // no part in one.
    std::optional<SweepSpan> spanFor(int index) const;
    // For QML: the rectangle, or undefined.
    Q_INVOKABLE QVariant fillRect(int index, QSizeF size) const;

    // Holds the travel at progress t (screenshots, tests). Reaching 1 ends it.
    Q_INVOKABLE void seek(qreal t);

Q_SIGNALS:
    void changed();

private:
    void clear();
    void notify();
    void notifyLater();
    void onTick(const QVariant &value);
    void onFinished();
    std::optional<int> hopOf(int index) const;
    SweepSpan travelSpan(int hop, qreal t) const;
    SweepSpan toTravel(SweepSpan span) const;

    QPointer<MotionEnvironment> m_environment;
    QVariantAnimation m_travel;
    std::optional<int> m_last;
    bool m_forward = true;
    bool m_quiet = false;
    int m_epoch = 0;
    int m_revision = 0;
    int m_source = -1;
    int m_destination = -1;
    qreal m_hopShare = 1;
    SweepSpan m_sourceStart;
    qreal m_destinationStart = 0;
    qreal m_t = 0;
};

// Follows one item's cue and changes only when one of its two flags does,
// not on every frame of a travel.
class SweepCueWatch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::SweepRelay *relay READ relay WRITE setRelay NOTIFY relayChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(bool lit READ lit NOTIFY cueChanged)
    Q_PROPERTY(bool arriving READ arriving NOTIFY cueChanged)

public:
    using QObject::QObject;

    SweepRelay *relay() const { return m_relay; }
    void setRelay(SweepRelay *relay);
    int index() const { return m_index; }
    void setIndex(int index);
    bool lit() const { return m_cue.lit; }
    bool arriving() const { return m_cue.arriving; }

Q_SIGNALS:
    void relayChanged();
    void indexChanged();
    void cueChanged();

private:
    void refresh();

    QPointer<SweepRelay> m_relay;
    QMetaObject::Connection m_connection;
    int m_index = -1;
    SweepCue m_cue;
};

// The edge rule of a row that keeps no relay: it remembers the previous
// selection and which way the last change went.
class SelectSweepTravel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool forward READ forward NOTIFY forwardChanged)

public:
    using QObject::QObject;

    bool forward() const { return m_forward; }
    Q_INVOKABLE void select(int index);
    Q_INVOKABLE int directionFor(bool selected) const
    {
        return int(selected == m_forward ? SweepDirection::left : SweepDirection::right);
    }

Q_SIGNALS:
    void forwardChanged();

private:
    std::optional<int> m_previous;
    bool m_forward = true;
};

// The sweep helpers for QML.
class SelectSweepMath : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SelectSweepDirection)
    QML_SINGLETON

public:
    using QObject::QObject;

    // previous < 0 means none.
    Q_INVOKABLE static int forSegment(int selected, int segment, int previous)
    {
        return int(selectSweepDirectionForSegment(
            selected, segment, previous < 0 ? std::nullopt : std::optional<int>(previous)));
    }
    Q_INVOKABLE static QRectF sweepRect(QSizeF size, int direction, qreal t)
    {
        return quorvalis::sweepRect(size, SweepDirection(direction), t);
    }
    // The item's own sweep: the enter curve on the way in, the reversed exit
    // curve on the way out.
    Q_INVOKABLE static qreal curved(qreal t, bool forward);
};

} // namespace quorvalis
