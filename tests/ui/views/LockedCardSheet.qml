pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The locked feature card in its cases, and the empty state with and
// without an action.
Rectangle {
    id: sheet

    color: AppColors.background
    property string launchedRole
    property int emptyActions: 0

    onWidthChanged: AppScale.windowSize = Qt.size(width, height)
    onHeightChanged: AppScale.windowSize = Qt.size(width, height)

    LockedCtaCard {
        objectName: "card.private"
        x: 20
        y: 20
        width: 680
        status: 15
        refreshAvailableAt: new Date(Date.now() + 42000)
    }
    LockedCtaCard {
        objectName: "card.launch"
        x: 740
        y: 20
        width: 680
        status: 16
        launchable: true
        onLaunch: role => sheet.launchedRole = role
    }
    LockedCtaCard {
        objectName: "card.nolaunch"
        x: 20
        y: 300
        width: 680
        status: 16
    }
    LockedCtaCard {
        objectName: "card.checking"
        x: 20
        y: 560
        width: 680
        status: 15
        checking: true
    }
    LockedCtaCard {
        objectName: "card.modes"
        x: 740
        y: 330
        width: 680
        status: 16
        launchable: true
        showModes: true
        checkFailed: true
    }
    EmptyState {
        objectName: "empty.action"
        x: 740
        y: 670
        width: 340
        title: "Not enough ranked games yet"
        message: "Play a few ranked matches and we will have something to show."
        actionLabel: "Try again"
        actionable: true
        onAction: sheet.emptyActions += 1
    }
    EmptyState {
        objectName: "empty.plain"
        x: 1090
        y: 670
        width: 340
        title: "No matches"
        message: "Nothing to show here yet."
        actionLabel: "Retry"
    }
}
