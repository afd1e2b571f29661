#pragma once

// The buyback timeline's layout and hover for its QML: it takes the block's
// deaths, the axis, the track width and the labels' widths and height as
// the QML measured them with the style that draws them, and gives each
// death's marker place and label lane (PhaseGraphics::buybackTrack). The
// layout is computed when first read after an input changed; delegates bind
// to `revision` and read their entry by index, so a new width costs one
// pass, not one list per marker.
//
// Hover: each marker's HoverIntent already waits for the next frame, so
// leaving one marker and entering another within one burst lands here in
// the same pass and the card goes straight from the first to the second.

#include "presentation/screens/pga_detail/phase_views/graphics/phase_graphics.h"

#include <QObject>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class PhaseBuybackTimelineModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The block's "deaths": maps holding "deathTime".
    Q_PROPERTY(QVariantList deaths READ deaths WRITE setDeaths NOTIFY inputChanged)
    Q_PROPERTY(qreal startSeconds READ startSeconds WRITE setStartSeconds NOTIFY inputChanged)
    Q_PROPERTY(qreal endSeconds READ endSeconds WRITE setEndSeconds NOTIFY inputChanged)
    Q_PROPERTY(qreal trackWidth READ trackWidth WRITE setTrackWidth NOTIFY inputChanged)
    Q_PROPERTY(QVariantList labelWidths READ labelWidths WRITE setLabelWidths NOTIFY inputChanged)
    Q_PROPERTY(qreal labelHeight READ labelHeight WRITE setLabelHeight NOTIFY inputChanged)

    Q_PROPERTY(int revision READ revision NOTIFY inputChanged)
    Q_PROPERTY(int count READ count NOTIFY inputChanged)
    Q_PROPERTY(qreal laneOffset READ laneOffset NOTIFY inputChanged)
    Q_PROPERTY(qreal areaHeight READ areaHeight NOTIFY inputChanged)

    // The death whose card shows, -1 for none; and the visible area it must
    // stay inside, in its marker box's coordinates (null when unknown).
    Q_PROPERTY(int hovered READ hovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool cardShown READ cardShown NOTIFY hoveredChanged)
    Q_PROPERTY(QRectF tipBounds READ tipBounds NOTIFY hoveredChanged)

public:
    using QObject::QObject;

    QVariantList deaths() const { return m_deaths; }
    void setDeaths(const QVariantList &deaths);
    qreal startSeconds() const { return m_start; }
    void setStartSeconds(qreal seconds);
    qreal endSeconds() const { return m_end; }
    void setEndSeconds(qreal seconds);
    qreal trackWidth() const { return m_width; }
    void setTrackWidth(qreal width);
    QVariantList labelWidths() const { return m_labelWidths; }
    void setLabelWidths(const QVariantList &widths);
    qreal labelHeight() const { return m_labelHeight; }
    void setLabelHeight(qreal height);

    int revision() const { return m_revision; }
    int count() const { return int(m_deaths.size()); }
    qreal laneOffset() const { return layout().laneOffset; }
    qreal areaHeight() const { return layout().height; }

    Q_INVOKABLE qreal markerX(int index) const;
    // 0 under the track, 1 over it, -1 hidden.
    Q_INVOKABLE int lane(int index) const;
    Q_INVOKABLE qreal labelLeft(int index) const;
    Q_INVOKABLE qreal labelTop(int index) const;

    int hovered() const { return m_hovered; }
    bool cardShown() const { return m_hovered >= 0 && m_hovered < count(); }
    QRectF tipBounds() const { return m_tipBounds; }
    Q_INVOKABLE void enter(int index, const QRectF &bounds);
    // Leaving a marker that is no longer the hovered one changes nothing.
    Q_INVOKABLE void exit(int index);

    const PhaseGraphics::TimelineLayout &layout() const;

Q_SIGNALS:
    void inputChanged();
    void hoveredChanged();

private:
    void invalidate();
    const PhaseGraphics::TimelineLabel *label(int index) const;

    QVariantList m_deaths;
    qreal m_start = 1800;
    qreal m_end = 3600;
    qreal m_width = 0;
    QVariantList m_labelWidths;
    qreal m_labelHeight = 0;
    int m_revision = 0;

    mutable std::optional<PhaseGraphics::TimelineLayout> m_layout;

    int m_hovered = -1;
    QRectF m_tipBounds;
};

} // namespace quorvalis
