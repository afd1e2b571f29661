pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The application's child processes, coach first, and the coach's last
// hour of CPU and memory with the in-match stretches shaded.
PerfSection {
    id: card

    property var rows: null
    property int rowCount: 0
    property bool coachLive: false
    property bool hasTrend: false
    property perfSparkSpec cpuTrend
    property perfSparkSpec rssTrend

    objectName: "perf-monitor-subprocesses"
    title: "Subprocesses"
    caption: "Measured from outside by pid. In-match vs idle CPU shows whether the coach goes quiet between matches."
    chipLabel: card.coachLive ? "coach live" : ""
    chipTone: "good"

    PerfTable {
        visible: card.rowCount > 0
        width: parent.width
        labels: ["name", "pid", "CPU now", "CPU in-match avg", "CPU idle avg", "RSS now / max MB", "threads", "restarts"]
        flexes: [3, 1.2, 1.2, 1.5, 1.5, 2, 1.2, 1.6]
        model: card.rows
    }
    PerfEmpty {
        visible: card.rowCount === 0
        text: "no child processes seen yet (the coach appears once it is launched)"
    }
    PerfSparkline {
        visible: card.hasTrend
        width: parent.width
        spec: card.cpuTrend
    }
    PerfSparkline {
        visible: card.hasTrend
        width: parent.width
        spec: card.rssTrend
    }
}
