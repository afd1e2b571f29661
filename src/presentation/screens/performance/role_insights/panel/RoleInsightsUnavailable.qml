pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The card in the panel's place when the profile has no role insights.
Rectangle {
    id: root

    implicitHeight: column.implicitHeight + 68
    color: "#FF0A111B"
    radius: 2

    Column {
        id: column

        x: 30
        y: 34
        width: Math.max(0, root.width - 60)
        spacing: 14

        RiSectionHeading {
            eyebrow: "Profile \u00B7 performance web"
            title: "Performance "
            titleAccent: "Web"
        }
        StyledText {
            objectName: "roleInsightsUnavailable.text"
            width: parent.width
            text: "Deep stat analysis isn\u2019t available for this profile yet. Play more ranked games and it\u2019ll appear once your profile is processed."
            textStyle: RiText.body("#FF7A8BA3", 12.5, 1.5)
            wrapMode: Text.WordWrap
        }
    }
}
