pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The performance monitor, pushed over the settings page: the live
// snapshot of the app's frames, stalls, memory, CPU, child processes,
// routes, operations, start-up marks and events, with copy, export, reset
// and pause in the top bar.
Item {
    id: screen

    property NavigationHistory history: null
    readonly property PerfMonitorScreenController controller: PerfMonitorScreenController {}

    readonly property Component resetDialog: Component {
        PerfResetDialog {}
    }
    readonly property Component exportedDialog: Component {
        PerfExportedDialog {}
    }

    objectName: "performanceMonitorScreen"
    Component.onDestruction: screen.controller.close()

    Connections {
        target: screen.controller

        function onExported(path: string) {
            DialogService.show(screen.exportedDialog, { path: path, controller: screen.controller });
        }
    }

    function act(name: string) {
        if (name === "copy")
            screen.controller.copyReport();
        else if (name === "export")
            screen.controller.exportJson();
        else if (name === "reset")
            screen.controller.watchResetDialog(DialogService.show(screen.resetDialog, {}));
        else
            screen.controller.togglePaused();
    }

    Item {
        id: appBar

        objectName: "perf-monitor.appBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56 * AppScale.heightFactor

        PressableTap {
            id: back

            objectName: "perf-monitor.back"
            visible: screen.history !== null && screen.history.canGoBack
            width: 32
            height: 32
            anchors.left: parent.left
            anchors.leftMargin: AppDimensions.spaceLg
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Back"
            cutWidth: 4
            cutHeight: 7
            onTapped: screen.history.goBack()

            TintedSvg {
                width: 32
                height: 32
                source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/arrow-back.svg"
                color: back.states.hovered || back.activeFocus ? AppColors.textBright : AppColors.textPrimary
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: AppDimensions.spaceLg
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppDimensions.spaceSm

            Repeater {
                model: [
                    { name: "copy", tip: "Copy report", icon: "copy",
                      enabled: screen.controller.hasSnapshot },
                    { name: "export", tip: "Export JSON", icon: "save", enabled: !screen.controller.exporting },
                    { name: "reset", tip: "Reset", icon: "restart", enabled: true },
                    { name: "pause", tip: screen.controller.paused ? "Resume live refresh" : "Pause live refresh",
                      icon: screen.controller.paused ? "play" : "pause", enabled: true }
                ]
                delegate: CustomHoverContainer {
                    id: action

                    required property var modelData

                    width: 32
                    height: 32
                    tooltipContent: Component {
                        StyledText {
                            text: action.modelData.tip
                            textStyle: DsType.small
                        }
                    }

                    PressableTap {
                        id: tap

                        objectName: "perf-monitor." + action.modelData.name
                        anchors.fill: parent
                        enabled: action.modelData.enabled
                        opacity: tap.enabled ? 1 : AppTheme.disabledOpacity
                        Accessible.name: action.modelData.tip
                        cutWidth: 4
                        cutHeight: 7
                        onTapped: screen.act(action.modelData.name)

                        TintedSvg {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            source: PerfKit.icon(action.modelData.icon)
                            color: tap.states.hovered || tap.activeFocus ? AppColors.textBright : AppColors.textPrimary
                        }
                    }
                }
            }
        }
    }

    EmptyState {
        objectName: "perf-monitor.empty"
        visible: !screen.controller.hasSnapshot
        anchors.centerIn: parent
        title: "No performance data"
        message: "The monitor could not start. Restart Quorvalis and open it again."
        Accessible.role: Accessible.StaticText
        Accessible.name: title
    }

    Flickable {
        id: scroller

        objectName: "perf-monitor.scroll"
        visible: screen.controller.hasSnapshot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.height + 2 * AppDimensions.spaceXl
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column

            x: AppDimensions.spaceXl
            y: AppDimensions.spaceXl
            width: scroller.width - 2 * AppDimensions.spaceXl
            spacing: 16

            HeaderBand {
                width: column.width
                eyebrow: "Troubleshooting"
                title: "Performance monitor"
                subtitle: "Where the app is slow, whether it stays quiet behind the game, and what the coach costs."
                seenKey: "perf-monitor.header"
            }

            // The status line.
            Flow {
                objectName: "perf-monitor.status"
                width: column.width
                spacing: 10

                Repeater {
                    model: screen.controller.statusChips

                    delegate: PerfStatusChip {
                        required property var modelData

                        label: modelData.label
                        tone: modelData.tone
                    }
                }
                StyledText {
                    textFormat: Text.PlainText
                    textStyle: DsType.small
                    text: "route"
                }
                TextEdit {
                    objectName: "perf-monitor.route"
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    font: PerfKit.mono.font
                    color: PerfKit.value
                    selectionColor: AppColors.selectedFill
                    text: screen.controller.route
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                StyledText {
                    textFormat: Text.PlainText
                    textStyle: DsType.small
                    text: screen.controller.uptimeText
                }
            }

            // The notice line keeps its height, so nothing below it moves.
            Item {
                width: column.width
                height: 20

                StyledText {
                    id: notice

                    property string shown: ""

                    objectName: "perf-monitor-notice"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    textStyle: DsType.small
                    forcedColor: screen.controller.noticeIsError ? PerfKit.critical : undefined
                    text: notice.shown
                    opacity: screen.controller.notice !== "" ? 1 : 0
                    visible: opacity > 0
                    Accessible.role: Accessible.StaticText
                    Accessible.name: notice.text

                    Connections {
                        target: screen.controller

                        function onNoticeChanged() {
                            if (screen.controller.notice !== "")
                                notice.shown = screen.controller.notice;
                        }
                    }

                    Behavior on opacity {
                        NumberAnimation {
                            duration: MotionEnvironment.foreground && !MotionEnvironment.reduced ? 220 : 0
                        }
                    }
                }
            }

            Flow {
                objectName: "perf-monitor.tiles"
                width: column.width
                spacing: 12

                Repeater {
                    model: screen.controller.tiles

                    delegate: PerfStatTile {
                        required property var row

                        width: row.width
                        label: row.label
                        value: row.value
                        detail: row.detail
                        tone: row.tone
                    }
                }
            }

            PerfSection {
                width: column.width
                title: "By window phase"
                caption: "Unfocused and hidden should sit near 0 fps and near-idle CPU (the app is behind the game)."

                PerfTable {
                    visible: screen.controller.phaseRowCount > 0
                    width: parent.width
                    labels: ["phase", "time", "fps", "cpu %"]
                    flexes: [2, 2, 1.5, 1.5]
                    model: screen.controller.phaseRows
                }
                PerfEmpty {
                    visible: screen.controller.phaseRowCount === 0
                    text: "No phase data yet"
                }
            }

            PerfSubprocessesCard {
                width: column.width
                rows: screen.controller.processRows
                rowCount: screen.controller.processRowCount
                coachLive: screen.controller.coachLive
                hasTrend: screen.controller.hasCoachTrend
                cpuTrend: screen.controller.coachCpuTrend
                rssTrend: screen.controller.coachRssTrend
            }

            PerfSection {
                width: column.width
                title: "Trends"

                PerfSparkline {
                    width: parent.width
                    spec: screen.controller.frameTrend
                }
                PerfSparkline {
                    width: parent.width
                    spec: screen.controller.rssTrend
                }
                PerfSparkline {
                    visible: screen.controller.hasCpuTrend
                    width: parent.width
                    spec: screen.controller.cpuTrend
                }
            }

            PerfSection {
                width: column.width
                title: "Where (routes, worst first)"

                PerfTable {
                    visible: screen.controller.routeRowCount > 0
                    width: parent.width
                    labels: ["route", "time", "frames", "over %", "worst work ms", "stalls (worst)"]
                    flexes: [4, 1.5, 1.5, 1.5, 1.5, 2]
                    model: screen.controller.routeRows
                }
                PerfEmpty {
                    visible: screen.controller.routeRowCount === 0
                    text: "No frames recorded yet"
                }
            }

            PerfSection {
                width: column.width
                title: "Operations (slowest p95 first)"

                PerfTable {
                    visible: screen.controller.operationRowCount > 0
                    width: parent.width
                    labels: ["name", "n (fail)", "p50 ms", "p95 ms", "max ms"]
                    flexes: [4, 1.5, 1.5, 1.5, 1.5]
                    model: screen.controller.operationRows
                }
                PerfEmpty {
                    visible: screen.controller.operationRowCount === 0
                    text: "No operations recorded yet"
                }
            }

            PerfSection {
                width: column.width
                title: "Startup (ms since main())"

                PerfTable {
                    visible: screen.controller.markRowCount > 0
                    width: parent.width
                    labels: ["mark", "ms"]
                    flexes: [4, 1.5]
                    model: screen.controller.markRows
                }
                PerfEmpty {
                    visible: screen.controller.markRowCount === 0
                    text: "No startup marks recorded"
                }
            }

            PerfSection {
                objectName: "perf-monitor.events"
                width: column.width
                title: screen.controller.eventsTitle
                caption: screen.controller.alertsCaption

                PerfTable {
                    visible: screen.controller.eventRowCount > 0
                    width: parent.width
                    labels: ["time", "kind", "route", "message"]
                    flexes: [1.2, 1.5, 3, 5]
                    model: screen.controller.eventRows
                }
                PerfEmpty {
                    visible: screen.controller.eventRowCount === 0
                    text: "No events yet"
                }
            }
        }
    }
}
