pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The product loader, optionally under a heading with an animated ellipsis
// and over a subtitle, usually inside a panel. Lay it out in the space it
// may use: the panel's padding follows that width.
Item {
    id: root

    property real size: 140
    property string heading
    property string subtitle
    property bool bare: false
    readonly property bool wide: root.width >= 1200
    readonly property real sidePadding: root.wide ? AppDimensions.sessionSummaryImageDimension : 0
    readonly property real endPadding: root.wide ? AppDimensions.paddingHeight5xl : 24 * AppScale.heightFactor

    onWidthChanged: ResponsiveRecorder.init(root.width, root.height)
    onHeightChanged: ResponsiveRecorder.init(root.width, root.height)

    CustomContainer {
        id: panel

        objectName: "loading-panel"
        anchors.centerIn: parent
        transparent: root.bare
        horizontalPadding: root.bare ? 0 : root.sidePadding
        verticalPadding: root.bare ? 0 : root.endPadding
        alignment: Qt.AlignCenter

        Column {
            id: column

            objectName: "loading-content"

            Row {
                visible: root.heading.length > 0
                anchors.horizontalCenter: parent.horizontalCenter

                StyledText {
                    anchors.bottom: parent.bottom
                    width: Math.min(implicitWidth, Math.max(0, root.width - 39 - 2 * root.sidePadding))
                    text: root.heading
                    textStyle: AppTextStyles.sessionHeading
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                LoadingEllipsis {
                    objectName: "loading-ellipsis"
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 4
                }
            }
            Item {
                visible: root.heading.length > 0
                width: 1
                height: root.wide ? 35 : 10
            }
            QuorvalisLoader {
                objectName: "loading-loader"
                anchors.horizontalCenter: parent.horizontalCenter
                size: root.size
            }
            Item {
                visible: root.subtitle.length > 0
                width: 1
                height: 32
            }
            StyledText {
                visible: root.subtitle.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth + 32, Math.max(0, root.width - 2 * root.sidePadding))
                leftPadding: 16
                rightPadding: 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                text: root.subtitle
                textStyle: AppTextStyles.sessionHeadingSubTitle
            }
        }
    }
}
