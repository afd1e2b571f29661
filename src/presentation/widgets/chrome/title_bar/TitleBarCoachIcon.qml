pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The headset in the title bar: connected, reconnecting, given up on,
// preparing voice lines or being updated, as the status derives it. While
// an update is ready to install it opens the install or defer menu.
TitleBarStatusEntrance {
    id: icon

    required property TitleBarStatus status
    property real ratio: 1

    shown: icon.status !== null && icon.status.coachShown
    height: parent ? parent.height : 0

    Row {
        height: icon.height

        Text {
            objectName: "titleBar.coach.voiceWarmup"
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            text: icon.status ? icon.status.warmupLabel : ""
            color: "#FF7088A8"
            font.family: AppTheme.bodyText.font.family
            font.pixelSize: 11
            lineHeightMode: Text.FixedHeight
            lineHeight: 11
            maximumLineCount: 1
        }

        TitleBarButton {
            id: coachButton

            objectName: "titleBar.coach"
            width: TitleBarMetrics.wholePixels(40, icon.ratio)
            height: icon.height
            ratio: icon.ratio
            glyph: TitleBarGlyph.Coach
            tooltip: icon.status ? icon.status.coachTooltip : ""
            iconSize: 16
            iconColor: icon.status ? icon.status.coachColor : "#FF7088A8"
            hoverIconColor: icon.status ? icon.status.coachHoverColor : "#FFC5DCFF"
            liftOnHover: true
            onClicked: {
                if (icon.status.coachMenu) {
                    if (installMenu.opened)
                        installMenu.close();
                    else
                        installMenu.openInside();
                } else {
                    icon.status.activateCoach();
                }
            }

            T.Menu {
                id: installMenu

                // Under the headset, shifted left where the window ends.
                function openInside() {
                    const at = PopupPlacement.offsetFor(coachButton, installMenu.implicitWidth, installMenu.implicitHeight,
                                                        PopupPlacement.Below, PopupPlacement.Start, 0);
                    installMenu.x = at.x;
                    installMenu.y = at.y;
                    installMenu.open();
                }

                objectName: "titleBar.coach.installMenu"
                y: coachButton.height
                padding: 4
                implicitWidth: 280
                implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
                closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                background: Rectangle {
                    color: "#FF0F1725"
                }
                contentItem: ListView {
                    implicitHeight: contentHeight
                    model: installMenu.contentModel
                    interactive: false
                    currentIndex: installMenu.currentIndex
                }

                InstallMenuItem {
                    objectName: "titleBar.coach.installNow"
                    glyph: TitleBarGlyph.Update
                    glyphColor: "#FFF5C542"
                    text: icon.status ? icon.status.installNowText : ""
                    onTriggered: icon.status.installNow()
                }
                InstallMenuItem {
                    objectName: "titleBar.coach.installLater"
                    glyph: TitleBarGlyph.Clock
                    glyphColor: "#FF8FA6C4"
                    text: qsTr("Install on next app launch")
                    onTriggered: icon.status.installOnNextLaunch()
                }
            }
        }
    }

    component InstallMenuItem: T.MenuItem {
        id: item

        property int glyph: TitleBarGlyph.Update
        property color glyphColor: "#FFF5C542"

        implicitWidth: 280
        implicitHeight: 36
        leftPadding: 12
        rightPadding: 12
        hoverEnabled: true
        background: Rectangle {
            color: item.hovered || item.visualFocus ? "#FF18233A" : "transparent"
        }
        contentItem: Row {
            spacing: 10

            TitleBarGlyphIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                glyph: item.glyph
                color: item.glyphColor
                ratio: icon.ratio
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: item.text
                color: "#FFC5DCFF"
                font.family: AppTheme.bodyText.font.family
                font.pixelSize: 13
            }
        }
    }
}
