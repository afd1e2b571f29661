pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The player's identity card (photo, name, last played, rank, and the
// coach's summary) beside the overall score card, nine shares to five. The
// identity card's own height sets the row's, and the score card is
// stretched to it; where the score card's content needs more (a short
// identity card), the row grows to that, so nothing in it overlaps.
Item {
    id: root

    property string playerName
    property string photoUrl
    // The rank code, undefined without a profile.
    property var rankInfo: undefined
    // Already formatted; empty for none.
    property string lastPlayed
    property int matchesInWindow: 0
    property real score: 0
    property string summary
    property string deltaText
    // true, false or undefined (no improvement to show).
    property var deltaPositive: undefined
    property bool deltaPending: false
    property bool scoreHidden: false
    // The tour anchor placed on the coach line.
    property string coachLineKey

    readonly property real gap: 16 * AppScale.widthFactor
    readonly property real share: Math.max(0, root.width - root.gap) / 14
    readonly property string rankLabel: ProfileOverviewText.rankLabel(root.rankInfo)

    implicitHeight: Math.max(identity.implicitHeight, scoreCard.minimumHeight)

    CustomContainer {
        id: identity

        objectName: "profile-identity-card"
        width: 9 * root.share
        height: root.height
        alignment: Qt.AlignLeft | Qt.AlignTop
        backgroundColor: "#FF0A111B"
        borderColor: "#29FFFFFF"
        borderRadius: 2
        verticalPadding: 12
        horizontalPadding: 20
        showGradient: false
        innerShadow: false

        Column {
            id: identityColumn

            width: Math.max(0, identity.width - 40)

            Item {
                id: identityRow

                width: identityColumn.width
                height: Math.max(photo.height, lines.implicitHeight, rankBlock.height)

                CustomProfileImage {
                    id: photo

                    objectName: "profile-photo"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 56
                    height: 56
                    flat: true
                    imageUrl: root.photoUrl
                }
                Column {
                    id: lines

                    anchors.verticalCenter: parent.verticalCenter
                    x: photo.width + 12
                    width: Math.max(0, identityRow.width - x - 16 - rankBlock.width)
                    spacing: 2

                    StyledText {
                        objectName: "profile-player-name"
                        width: lines.width
                        text: root.playerName
                        textStyle: DsType.title
                        wrapMode: Text.NoWrap
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    Item {
                        // A tabular line draws its own figures and does not
                        // elide, so it is cut at the column's edge.
                        width: lines.width
                        height: identityLine.implicitHeight
                        clip: true

                        StyledText {
                            id: identityLine

                            objectName: "profile-identity-line"
                            text: ProfileOverviewText.identityLine(root.lastPlayed, root.matchesInWindow)
                            // Tabular figures draw in the style's own colour.
                            textStyle: DsType.smallTabular.withColor("#FF7088A8")
                            wrapMode: Text.NoWrap
                            maximumLineCount: 1
                        }
                    }
                }
                Row {
                    id: rankBlock

                    objectName: "profile-rank-block"
                    anchors.verticalCenter: parent.verticalCenter
                    x: identityRow.width - rankBlock.width
                    spacing: 8

                    Image {
                        objectName: "profile-rank-emblem"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: ProfileOverviewText.hasRankIcon(root.rankInfo)
                        width: 48
                        height: 48
                        fillMode: Image.PreserveAspectFit
                        source: ProfileOverviewText.rankIconUrl(root.rankInfo)
                        sourceSize.height: 96
                        asynchronous: true
                        smooth: true
                    }
                    Column {
                        id: rankText

                        anchors.verticalCenter: parent.verticalCenter

                        StyledText {
                            x: rankText.width - width
                            text: "RANK"
                            textStyle: DsType.eyebrow()
                            wrapMode: Text.NoWrap
                        }
                        StyledText {
                            objectName: "profile-rank-name"
                            x: rankText.width - width
                            text: root.rankLabel.length > 0 ? root.rankLabel : "Unranked"
                            textStyle: ProfileOverviewText.rankNameStyle.withColor(
                                root.rankLabel.length > 0 ? "#FFC5DCFF" : "#FF7088A8")
                            wrapMode: Text.NoWrap
                            maximumLineCount: 1
                        }
                    }
                }
            }
            Item {
                width: 1
                height: 8
            }
            Rectangle {
                objectName: "profile-divider"
                width: identityColumn.width
                height: 1
                color: "#FF262D3A"
            }
            Item {
                width: 1
                height: 8
            }
            CoachLine {
                objectName: "profile-coach-line"
                width: identityColumn.width
                evidence: root.summary
                TourAnchor.key: root.coachLineKey
            }
        }
    }

    OverallScoreCard {
        id: scoreCard

        objectName: "profile-score-card"
        x: identity.width + root.gap
        width: 5 * root.share
        height: identity.height
        score: root.score
        matches: root.matchesInWindow
        deltaText: root.deltaText
        deltaPositive: root.deltaPositive
        showDelta: !root.deltaPending && !root.scoreHidden && root.deltaPositive !== undefined
                   && root.deltaPositive !== null
    }
}
