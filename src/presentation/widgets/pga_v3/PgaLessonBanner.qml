import QtQuick
import Quorvalis.Ui

// The lane lesson of a carry match: a placeholder while its availability
// loads, the request banner, or the ready lesson; nothing for other roles
// or when the match has no lesson. The request banner's state starts afresh
// for each match (LessonRequestState drops what belonged to the previous one).
Item {
    id: root

    property LessonsProvider lessons: null
    property string matchId
    // The hero record's position; empty counts as carry.
    property string role
    readonly property string kind: bannerModel.kind

    signal openRequested(string viewerUrl)

    visible: root.kind !== "hidden"
    implicitHeight: root.visible ? 240 : 0

    PgaLessonBannerModel {
        id: bannerModel

        lessons: root.lessons
        matchId: root.matchId
        role: root.role
    }

    PgaLessonBannerSkeleton {
        objectName: "lessonSkeleton"
        anchors.fill: parent
        visible: root.kind === "skeleton"
    }
    PgaLessonRequestBanner {
        objectName: "lessonRequestBanner"
        anchors.fill: parent
        visible: root.kind === "request"
        lessons: root.lessons
        matchId: root.matchId
    }
    PgaLessonCinematicBanner {
        objectName: "lessonCinematicBanner"
        anchors.fill: parent
        visible: root.kind === "cinematic"
        model: bannerModel
        onOpenRequested: viewerUrl => root.openRequested(viewerUrl)
    }
}
