#pragma once

// The QML name of the lesson viewer's state; the screen creates it.

#include "presentation/screens/lesson_viewer/lesson_viewer_controller.h"

#include <QtQml/qqml.h>

namespace quorvalis {

struct LessonViewerControllerForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::LessonViewerController)
    QML_NAMED_ELEMENT(LessonViewerController)
};

} // namespace quorvalis
