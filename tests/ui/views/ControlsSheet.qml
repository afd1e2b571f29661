pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Panels, badges, pictures, key chips, the dial, the sweep row, the loops
// and the small shared views, each in its states.
Rectangle {
    id: sheet

    color: AppColors.background

    onWidthChanged: AppScale.windowSize = Qt.size(width, height)
    onHeightChanged: AppScale.windowSize = Qt.size(width, height)

    Item {
        id: backdrop

        objectName: "backdrop"
        x: 20
        y: 20
        width: 460
        height: 200

        Repeater {
            model: 6

            Rectangle {
                required property int index

                x: index * 80
                width: 40
                height: 200
                color: index % 2 ? AppColors.accent : AppColors.positive
            }
        }
    }
    CustomContainer {
        objectName: "panel.glass"
        x: 40
        y: 40
        width: 200
        height: 160
        glass: true
        backdrop: backdrop
        borderColor: AppColors.outline

        StyledText {
            text: "Glass"
            textStyle: DsType.title
        }
    }
    CustomContainer {
        objectName: "panel.plain"
        x: 260
        y: 40
        width: 200
        height: 160
        innerShadow: true
        showGradient: true

        StyledText {
            text: "Inner shadow"
            textStyle: DsType.body
        }
    }
    CustomContainer {
        objectName: "panel.bordered"
        x: 500
        y: 40
        borderColor: AppColors.accent
        backgroundColor: AppColors.card

        StyledText {
            text: "Sized by its content"
            textStyle: DsType.body
        }
    }
    CustomBadge {
        objectName: "badge.theme"
        x: 500
        y: 140
        text: "DOTA 2"
        textStyle: DsType.eyebrow(AppColors.textBright)
        borderColor: AppColors.outline
    }
    CustomBadge {
        objectName: "badge.win"
        x: 600
        y: 140
        text: "WIN"
        textStyle: DsType.eyebrow(AppColors.positive)
        backgroundColor: AppColors.withOpacity(AppColors.positive, 0.2)
        borderColor: AppColors.positive
    }
    CustomProfileImage {
        objectName: "profile.failed"
        x: 720
        y: 40
        width: 134
        height: 134
        imageUrl: "qrc:/no/such/picture.png"
    }
    CustomProfileImage {
        objectName: "profile.flat"
        x: 880
        y: 40
        width: 15
        height: 15
        flat: true
    }
    HotkeyChipWidget {
        objectName: "hotkeys.three"
        x: 920
        y: 40
        keys: ["Ctrl", "Shift", "1"]
    }
    HotkeyChipWidget {
        objectName: "hotkeys.one"
        x: 920
        y: 80
        keys: ["F5"]
    }
    CustomCircularMeter {
        objectName: "meter.zero"
        x: 1100
        y: 20
        size: 140
        value: 0
        fillColor: "#489766"
    }
    CustomCircularMeter {
        objectName: "meter.score"
        x: 1260
        y: 20
        size: 140
        value: 7.35
        fillColor: "#EF4444"
    }

    Row {
        id: sweepRow

        objectName: "sweep.row"
        x: 20
        y: 260
        spacing: 8

        property int selected: 0

        onSelectedChanged: sweepRelay.select(sweepRow.selected)
        Component.onCompleted: sweepRelay.select(sweepRow.selected)

        SweepRelay {
            id: sweepRelay

            objectName: "sweep.relay"
        }

        Repeater {
            model: 5

            SelectSweep {
                id: chip

                required property int index

                objectName: "sweep.item" + chip.index
                width: 110
                height: 36
                selected: sweepRow.selected === chip.index
                direction: sweepRelay.forward === chip.selected ? 3 : 1
                relay: sweepRelay
                slotIndex: chip.index

                CutShape {
                    anchors.fill: parent
                    z: -1
                    fillColor: "transparent"
                    strokeColor: AppColors.outline
                    strokeWidth: 1
                }
                StyledText {
                    anchors.centerIn: parent
                    text: "Chip " + chip.index
                    textStyle: AppTextStyles.chip
                    color: chip.selected ? AppColors.onAccent : AppColors.textBody
                }
            }
        }
    }

    Shake {
        id: shake

        objectName: "shake"
        x: 640
        y: 260
        width: 160
        height: 36

        Rectangle {
            width: 160
            height: 36
            color: AppColors.card
            border.color: AppColors.negative

            StyledText {
                anchors.centerIn: parent
                text: "Shake me"
                textStyle: DsType.small
            }
        }
    }
    Component {
        id: swapA

        Rectangle {
            objectName: "swap.a"
            width: 120
            height: 36
            color: AppColors.selectedFill
        }
    }
    Component {
        id: swapB

        Rectangle {
            objectName: "swap.b"
            width: 120
            height: 36
            color: AppColors.raised
        }
    }
    SwapContent {
        objectName: "swap"
        x: 820
        y: 260
        width: 120
        height: 36
        property bool second: false
        key: second
        content: second ? swapB : swapA
    }
    AnimatedBorder {
        objectName: "animated-border"
        x: 960
        y: 250
        width: 200
        height: 56

        StyledText {
            anchors.centerIn: parent
            text: "Manual sign-in"
            textStyle: DsType.small
        }
    }

    QuorvalisMark {
        objectName: "mark.glow"
        x: 40
        y: 360
        size: 48
        color: AppColors.textPrimary
        glow: true
    }
    MarkLoader {
        objectName: "mark-loader"
        x: 120
        y: 340
        label: "Looking for Dota 2"
    }
    StartupStatusLine {
        objectName: "status-line"
        x: 280
        y: 360
        width: 260
        rawText: "[CoachUpdater] downloading update..."
    }
    CoachLine {
        objectName: "coach-line"
        x: 560
        y: 340
        width: 300
        status: "Finished analyzing 92% of replay"
        evidence: "You died to ganks twice before 10 minutes."
    }
    ScoreDeltaTag {
        objectName: "delta.up"
        x: 900
        y: 340
        delta: "+0.42"
        positive: true
    }
    ScoreDeltaTag {
        objectName: "delta.down"
        x: 900
        y: 380
        delta: "-0.17"
        positive: false
    }
    HeroPortrait {
        objectName: "hero.placeholder"
        x: 1160
        y: 340
        size: 40
    }
    CutEdgeBox {
        objectName: "cut-edge-box"
        x: 1220
        y: 344
    }
    CommonGameHeader {
        objectName: "game-header"
        x: 40
        y: 440
        title: "Session summary"
    }

    Flickable {
        id: scroller

        objectName: "scroller"
        x: 1100
        y: 440
        width: 300
        height: 200
        clip: true
        contentHeight: 1000

        Rectangle {
            width: 300
            height: 1000
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: AppColors.card
                }
                GradientStop {
                    position: 1
                    color: AppColors.selectedFill
                }
            }
        }
    }
    ScrollMoreIndicator {
        objectName: "scroll-more"
        x: 1100 + 150 - 16
        y: 440 + 200 - 44
        flickable: scroller
    }
    SmoothWheelScroll {
        objectName: "smooth-wheel"
        flickable: scroller
        parent: scroller
    }

    LoadingWidget {
        objectName: "loading"
        x: 20
        y: 540
        width: 520
        height: 340
        heading: "Setting up your coach"
        subtitle: "This can take a minute the first time."
        size: 100
    }
    AppErrorWidget {
        objectName: "error-widget"
        x: 560
        y: 540
        width: 500
        height: 340
        title: "Unable to Load Data"
        message: "Error checking profile publicity"
    }
}
