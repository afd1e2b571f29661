pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Under the chips: what the focused stat means, how its games split and
// how each went; with no focus, a summary of the role.
Item {
    id: root

    property var stats
    // -1 for no focus.
    property int focusIndex: -1
    property int role: 0
    readonly property var dock: RiAllStats.dock(root.stats, root.focusIndex, root.role)
    readonly property bool summary: root.dock.summary

    // One share: the whole percent, a blank and the word, cut at the edge.
    component ShareText: Item {
        id: shareText

        property var share: ({})
        property int alignment: Qt.AlignLeft

        implicitHeight: percent.implicitHeight
        clip: true

        Row {
            x: shareText.alignment === Qt.AlignLeft ? 0 : shareText.alignment === Qt.AlignRight
                ? shareText.width - width : (shareText.width - width) / 2
            width: Math.min(implicitWidth, shareText.width)

            StyledText {
                id: percent

                objectName: "ri-share-percent"
                text: shareText.share.percent ?? ""
                textStyle: PerfType.number
                forcedColor: "#FFC5DCFF"
                wrapMode: Text.NoWrap
            }
            StyledText {
                objectName: "ri-share-word"
                y: percent.baselineOffset - baselineOffset
                width: Math.min(implicitWidth, Math.max(0, shareText.width - percent.width))
                text: "\u00a0" + (shareText.share.word ?? "")
                textStyle: DsType.small
                forcedColor: "#FF8FA6C4"
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
        }
    }

    Item {
        anchors.fill: parent
        visible: root.summary

        Flickable {
            objectName: "ri-dock-summary"
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: summaryColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: summaryColumn

                width: parent.width

                PerfPanelHeading {
                    objectName: "ri-dock-heading"
                    width: parent.width
                    eyebrow: root.dock.eyebrow ?? ""
                    title: root.dock.title ?? ""
                }
                Item {
                    width: 1
                    height: 10
                }
                Item {
                    width: parent.width
                    height: count.implicitHeight

                    StyledText {
                        id: count

                        objectName: "ri-dock-count"
                        text: root.dock.count ?? ""
                        textStyle: PerfType.numberXl
                        forcedColor: "#FFC5DCFF"
                        wrapMode: Text.NoWrap
                    }
                    StyledText {
                        x: count.width + 7
                        y: count.baselineOffset - baselineOffset
                        text: root.dock.countWord ?? ""
                        textStyle: DsType.small
                        forcedColor: "#FF8FA6C4"
                    }
                }
                Item {
                    width: 1
                    height: 10
                }
                StyledText {
                    objectName: "ri-dock-body"
                    width: Math.min(560, parent.width)
                    text: root.dock.body ?? ""
                    textStyle: PerfType.body
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    Item {
        anchors.fill: parent
        visible: !root.summary

        Item {
            anchors.fill: parent

            PerfEdgeBar {
                objectName: "ri-dock-edge"
                height: parent.height
                tone: root.dock.tone ?? PerfTone.neutral
            }
            Flickable {
                objectName: "ri-dock-detail"
                x: 18
                width: Math.max(0, parent.width - 18)
                height: parent.height
                clip: true
                contentWidth: width
                contentHeight: detailColumn.implicitHeight
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: detailColumn

                    width: parent.width

                    Item {
                        width: parent.width
                        height: Math.max(tag.height, scoreRow.height)

                        PerfTag {
                            id: tag

                            objectName: "ri-dock-tag"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.dock.tag ?? ""
                            tone: root.dock.tone ?? PerfTone.neutral
                        }
                        PerfEyebrow {
                            objectName: "ri-dock-category"
                            x: tag.width + 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, Math.min(implicitWidth, scoreRow.x - x - 8))
                            text: root.dock.category ?? ""
                            color: "#FF7088A8"
                        }
                        Item {
                            id: scoreRow

                            x: parent.width - width
                            width: score.width + outOf.width
                            height: score.implicitHeight

                            StyledText {
                                id: score

                                objectName: "ri-dock-score"
                                text: root.dock.score ?? ""
                                textStyle: PerfType.numberLg
                                forcedColor: "#FFC5DCFF"
                                wrapMode: Text.NoWrap
                            }
                            StyledText {
                                id: outOf

                                x: score.width
                                y: score.baselineOffset - baselineOffset
                                text: "\u00a0/ 10"
                                textStyle: PerfType.number
                                forcedColor: "#FF7088A8"
                                wrapMode: Text.NoWrap
                            }
                        }
                    }
                    Item {
                        width: 1
                        height: 8
                    }
                    Item {
                        width: parent.width
                        height: Math.max(title.height, grade.visible ? grade.height : 0)

                        StyledText {
                            id: title

                            objectName: "ri-dock-title"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, parent.width - (grade.visible ? grade.width + 8 : 0))
                            text: root.dock.title ?? ""
                            textStyle: PerfType.title
                            wrapMode: Text.NoWrap
                            maximumLineCount: 1
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 6
                        }
                        RiGradeInfo {
                            id: grade

                            objectName: "ri-dock-grade"
                            visible: root.dock.hasGrading ?? false
                            x: Math.min(title.contentWidth, title.width) + 8
                            anchors.verticalCenter: parent.verticalCenter
                            heading: root.dock.gradeHeading ?? ""
                            note: root.dock.gradeNote ?? ""
                        }
                    }
                    Item {
                        width: 1
                        height: 8
                    }
                    StyledText {
                        objectName: "ri-dock-description"
                        width: Math.min(560, parent.width)
                        text: root.dock.description ?? ""
                        textStyle: PerfType.body
                        wrapMode: Text.Wrap
                    }
                    Column {
                        objectName: "ri-dock-games"
                        visible: root.dock.hasData ?? false
                        width: parent.width

                        Item {
                            width: 1
                            height: 16
                        }
                        RiShareBar {
                            objectName: "ri-share-bar"
                            width: parent.width
                            segments: root.dock.bar ?? []
                        }
                        Item {
                            width: 1
                            height: 6
                        }
                        Row {
                            width: parent.width

                            Repeater {
                                model: 3

                                ShareText {
                                    required property int index

                                    objectName: "ri-share-" + index
                                    width: parent.width / 3
                                    share: (root.dock.shares ?? [])[index] ?? ({})
                                    alignment: index === 0 ? Qt.AlignLeft : index === 1 ? Qt.AlignHCenter
                                        : Qt.AlignRight
                                }
                            }
                        }
                        Item {
                            width: 1
                            height: 16
                        }
                        RiTickStrip {
                            objectName: "ri-tick-strip"
                            width: parent.width
                            ticks: root.dock.ticks ?? []
                            line: root.dock.line ?? []
                        }
                    }
                }
            }
        }
    }
}
