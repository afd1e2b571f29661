pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The settings page's troubleshooting group: the diagnostics screen, the
// performance monitor, the session log file and sending the logs to
// support. The report row carries the tour's troubleshooting anchor; while
// an upload runs it is disabled and reads "Sending…". What the last report
// answered stays under it, selectable, until the next tap.
SettingsGroup {
    id: section

    property TroubleshootingSectionController controller: TroubleshootingSectionController {}

    objectName: "settings.troubleshooting"
    title: "TROUBLESHOOTING"

    readonly property Component logFileDialog: Component {
        LogFileDialog {}
    }
    readonly property Connections _logFile: Connections {
        target: section.controller

        function onLogFileReady(path: string) {
            DialogService.show(section.logFileDialog, { path: path, section: section.controller });
        }
    }

    // In place of the report row's chevron while an upload runs.
    readonly property Item _sending: StyledText {
        objectName: "troubleshooting.sending"
        visible: section.controller.uploading
        textStyle: AppTextStyles.small
        textFormat: Text.PlainText
        forcedColor: "#FF3D8BFF"
        text: "Sending…"
    }

    Component.onDestruction: section.controller.close()

    rows: [
        SettingsLinkRow {
            objectName: "troubleshooting.diagnostics"
            icon: TroubleshootingGlyph { kind: "bug" }
            label: "System diagnostics"
            description: "System status and troubleshooting information."
            action: () => section.controller.openDiagnostics()
        },
        SettingsLinkRow {
            objectName: "troubleshooting.performanceMonitor"
            icon: TroubleshootingGlyph { kind: "gauge" }
            label: "Performance monitor"
            description: "Live frame, CPU, memory and stall data, to find where the app is slow."
            action: () => section.controller.openPerformanceMonitor()
        },
        SettingsLinkRow {
            objectName: "troubleshooting.exportLogs"
            icon: TroubleshootingGlyph { kind: "document" }
            label: "Export logs"
            description: "Find the log file to share with support."
            action: () => section.controller.exportLogs()
            below: ResultLine {
                objectName: "troubleshooting.exportResult"
                width: section.width - 2 * section.horizontalPadding
                controller: section.controller.exportResult
            }
        },
        SettingsLinkRow {
            objectName: "troubleshooting.reportIssue"
            TourAnchor.key: "tour_settings_troubleshooting"
            icon: TroubleshootingGlyph { kind: "report" }
            label: "Report an issue"
            description: "Send your logs to the support team."
            action: section.controller.uploading ? null : () => section.controller.reportIssue()
            trailing: section.controller.uploading ? section._sending : null
            below: Item {
                width: section.width - 2 * section.horizontalPadding
                height: section.controller.message !== "" ? message.implicitHeight : reportResult.implicitHeight

                TextEdit {
                    id: message

                    objectName: "troubleshooting.reportMessage"
                    visible: section.controller.message !== ""
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnPress: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font: (section.controller.messageIsError ? AppTextStyles.small : AppTextStyles.code).font
                    color: section.controller.messageIsError ? "#FFFF4D4D" : "#FFC5DCFF"
                    selectionColor: "#663D8BFF"
                    text: section.controller.message
                    Accessible.role: Accessible.StaticText
                    Accessible.name: message.text
                }
                ResultLine {
                    id: reportResult

                    objectName: "troubleshooting.reportResult"
                    visible: section.controller.message === ""
                    width: parent.width
                    controller: section.controller.reportResult
                }
            }
        }
    ]
}
