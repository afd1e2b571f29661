import QtQuick
import Quorvalis.Ui

// One lane-lesson banner on the page background, as the analysis page
// places it, opening lessons through the page's controller.
Rectangle {
    id: root

    property LessonsProvider lessons: null
    property PgaDetailController controller: null
    property string matchId
    property string role: "carry"

    color: AppColors.background

    PgaLessonBanner {
        objectName: "banner"
        x: 24
        y: 24
        width: root.width - 48
        height: implicitHeight
        lessons: root.lessons
        matchId: root.matchId
        role: root.role
        onOpenRequested: viewerUrl => {
            if (root.controller)
                root.controller.openLesson(viewerUrl);
        }
    }
}
