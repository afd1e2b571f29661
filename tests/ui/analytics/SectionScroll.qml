import QtQuick
import Quorvalis.Ui

Item {
    width: 400
    height: 300

    Flickable {
        id: page
        objectName: "page"
        anchors.fill: parent
        contentHeight: column.height

        Column {
            id: column
            width: parent.width
            Rectangle { id: hero; width: 400; height: 400; color: "#202020" }
            Rectangle { id: stats; width: 400; height: 400; color: "#303030" }
            Rectangle { id: goals; width: 400; height: 400; color: "#404040" }
        }
    }

    SectionScrollAnalytics {
        objectName: "analytics"
        eventName: "s_pprofile"
        flickable: page
        sections: [{ name: "hero", item: hero }, { name: "stats", item: stats }, { name: "goals", item: goals }]
        parameters: ({ tab: "overview" })
    }
}
