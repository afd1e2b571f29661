#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The shell's own colours and sizes (design pixels unless noted), in one
// place for its QML.
class MainLayoutTokens : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Behind the loading, error and shell screens.
    Q_PROPERTY(QColor background READ background CONSTANT)
    // The hairline under the app bar.
    Q_PROPERTY(QColor divider READ divider CONSTANT)
    // The set-up progress bar: track, fill, and the label and percentage.
    Q_PROPERTY(QColor progressTrack READ progressTrack CONSTANT)
    Q_PROPERTY(QColor progressFill READ progressFill CONSTANT)
    Q_PROPERTY(QColor progressLabel READ progressLabel CONSTANT)
    Q_PROPERTY(QColor progressTitle READ progressTitle CONSTANT)
    // Logical pixels, unscaled: the bar's height and corner radius, and the
    // block's side inset.
    Q_PROPERTY(qreal progressBarHeight READ progressBarHeight CONSTANT)
    Q_PROPERTY(qreal progressBarRadius READ progressBarRadius CONSTANT)
    Q_PROPERTY(qreal progressInset READ progressInset CONSTANT)
    // How far a pull must drag the page past its top to refresh.
    Q_PROPERTY(qreal pullThreshold READ pullThreshold CONSTANT)
    Q_PROPERTY(qreal pullStroke READ pullStroke CONSTANT)

public:
    using QObject::QObject;

    static QColor background() { return QColor::fromRgba(0xFF04080E); }
    static QColor divider() { return QColor::fromRgba(0xFF171B23); }
    static QColor progressTrack() { return QColor::fromRgba(0x1FFFFFFF); }
    static QColor progressFill() { return QColor::fromRgba(0xFF1C58B5); }
    static QColor progressLabel() { return QColor::fromRgba(0x8AFFFFFF); }
    static QColor progressTitle() { return QColor::fromRgba(0xFFFFFFFF); }
    static qreal progressBarHeight() { return 6; }
    static qreal progressBarRadius() { return 2; }
    static qreal progressInset() { return 48; }
    static qreal pullThreshold() { return 64; }
    static qreal pullStroke() { return 2.5; }
};

} // namespace quorvalis
