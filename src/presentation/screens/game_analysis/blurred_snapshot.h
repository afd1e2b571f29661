#pragma once

// The locked tab's backdrop where the scene graph draws no shader effects
// (the software renderer): a picture of the source item, blurred on the CPU
// and drawn in its place. It is taken again when the source changes size;
// the source itself stays hidden by the caller.

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQuickItemGrabResult;

namespace quorvalis {

class BlurredSnapshot : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal sigma READ sigma WRITE setSigma NOTIFY sigmaChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit BlurredSnapshot(QQuickItem *parent = nullptr);
    ~BlurredSnapshot() override;

    QQuickItem *source() const { return m_source; }
    void setSource(QQuickItem *source);
    qreal sigma() const { return m_sigma; }
    void setSigma(qreal sigma);
    bool ready() const { return !m_image.isNull(); }

    // Takes the picture again (the source's contents changed).
    Q_INVOKABLE void refresh();

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void sigmaChanged();
    void readyChanged();

private:
    void grab();

    QPointer<QQuickItem> m_source;
    qreal m_sigma = 5;
    QImage m_image;
    QSharedPointer<QQuickItemGrabResult> m_pending;
    // Changes come in bursts (a table filling); one picture after them.
    QTimer m_settle;
};

} // namespace quorvalis
