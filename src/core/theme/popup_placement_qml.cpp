#include "core/theme/popup_placement_qml.h"

#include "core/theme/popup_placement.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace quorvalis {

QPointF PopupPlacementQml::offsetFor(
    QQuickItem *anchor, qreal width, qreal height, int side, int align, qreal gap) const
{
    if (!anchor || !anchor->window())
        return {};
    const QRectF inScene = anchor->mapRectToScene(QRectF(0, 0, anchor->width(), anchor->height()));
    // A popup's box is drawn in the window's own pixels (it does not take
    // its anchor's zoom), while its position is in the anchor's coordinates.
    popup_placement::Request request;
    request.anchor = inScene;
    request.size = QSizeF(width, height);
    request.bounds = anchor->window()->size();
    request.side = side == Above ? popup_placement::Side::above : popup_placement::Side::below;
    request.align = align == End ? popup_placement::Align::end
        : align == Centre        ? popup_placement::Align::centre
                                 : popup_placement::Align::start;
    request.gap = gap;
    return anchor->mapFromScene(popup_placement::place(request));
}

} // namespace quorvalis
