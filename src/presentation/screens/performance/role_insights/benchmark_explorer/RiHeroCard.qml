pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One of the quick pick's most played heroes: portrait, name, games and
// wins. Selected, it is outlined and filled in the accent blue.
Item {
    id: root

    property string heroName
    property url iconUrl
    property string gamesText
    property string winsText
    property bool selected: false
    readonly property bool active: tap.states.hovered || tap.states.pressed

    signal activated

    implicitHeight: 74 + 16

    PressableTap {
        id: tap

        anchors.fill: parent
        glowColor: root.selected ? "#FF3D8BFF" : "#FF8FA6C4"
        hasShape: true
        cutWidth: 6
        cutHeight: 11
        Accessible.role: Accessible.Button
        Accessible.name: root.heroName
        Accessible.checkable: true
        Accessible.checked: root.selected
        onTapped: root.activated()

        Item {
            width: root.width
            height: root.height

            CutShape {
                objectName: "hero-card-outline"
                anchors.fill: parent
                cutWidth: 6
                cutHeight: 11
                fillColor: root.selected ? "#FF102036" : "transparent"
                strokeColor: root.selected ? "#FF3D8BFF" : root.active ? "#FF8FA6C4" : "#29FFFFFF"
                strokeWidth: 1
            }
            Rectangle {
                id: portraitBox

                x: 8
                y: 8
                width: 74 * 0.7553191489361702
                height: 74
                radius: 2
                color: "#FF0A111B"
                clip: true

                HeroPortrait {
                    anchors.fill: parent
                    size: 74
                    iconSize: 18
                    iconPath: root.iconUrl
                }
            }
            Column {
                x: portraitBox.x + portraitBox.width + 10
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, root.width - x - 8)
                spacing: 4

                Item {
                    width: parent.width
                    height: mostPlayed.implicitHeight * mostPlayed.scale

                    PerfTag {
                        id: mostPlayed

                        transformOrigin: Item.TopLeft
                        scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                        text: "Most played"
                        tone: PerfTone.neutral
                    }
                }
                StyledText {
                    objectName: "hero-card-name"
                    width: parent.width
                    text: root.heroName
                    textStyle: PerfType.bodyStrong
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Item {
                    width: parent.width
                    height: tags.implicitHeight * tags.scale

                    Row {
                        id: tags

                        transformOrigin: Item.TopLeft
                        scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                        spacing: 4

                        PerfTag {
                            numeric: true
                            text: root.gamesText
                            tone: PerfTone.neutral
                        }
                        PerfTag {
                            numeric: true
                            text: root.winsText
                            tone: PerfTone.radiant
                        }
                    }
                }
            }
        }
    }
}
