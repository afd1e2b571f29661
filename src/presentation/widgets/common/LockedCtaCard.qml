pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Says why the match analysis is not available yet and what to do: make
// the match data public and refresh, or pick a role and play a coached game.
Rectangle {
    id: root

    // The public-profile check's status: 15 means the match data is not
    // public; anything else means no eligible match yet.
    property int status: 16
    property var refreshAvailableAt: undefined
    property bool checking: false
    property bool checkFailed: false
    // Whether the screen handles `launch`; without it the card shows no role
    // picker and no launch pill.
    property bool launchable: false
    property bool showModes: false
    property string pickedRole: "Carry"
    readonly property bool isPrivate: root.status === 15
    readonly property bool canLaunch: !root.isPrivate && root.launchable
    readonly property string hint: root.isPrivate ? "Made your Dota profile public? Refresh to check again."
                                                  : "Played an eligible match? Refresh to check again."
    readonly property var roles: ["Carry", "Mid", "Offlane", "Soft Support", "Hard Support"]

    signal refresh
    signal launch(string role)

    implicitWidth: 640
    implicitHeight: content.implicitHeight + 2 * 16 * AppScale.heightFactor
    radius: 2
    color: "#0F1419"

    GradientRectItem {
        id: background

        anchors.fill: parent
        radius: 2
        gradient: background.linear(Qt.point(-1, -1), Qt.point(1, 1), "#0F1419", "#1A1F2E")
    }
    Rectangle {
        anchors.fill: parent
        radius: 2
        color: "transparent"
        border.color: "#334155"
        border.width: 1
    }
    Rectangle {
        objectName: "locked-card-strip"
        width: 3
        height: parent.height
        radius: 2
        color: "#3B82F6"

        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: "#3B82F6"
        }
    }
    Row {
        id: content

        x: 16 * AppScale.widthFactor
        y: 16 * AppScale.heightFactor
        width: root.width - 2 * 16 * AppScale.widthFactor
        spacing: 12 * AppScale.widthFactor

        Rectangle {
            objectName: "locked-card-badge"
            width: 44
            height: 44
            radius: 2
            color: Qt.rgba(0x3B / 255, 0x82 / 255, 0xF6 / 255, 0.12)
            border.color: Qt.rgba(0x3B / 255, 0x82 / 255, 0xF6 / 255, 0.5)
            border.width: 1

            TintedSvg {
                anchors.centerIn: parent
                width: 22
                height: 22
                source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/lock-outline-rounded.svg"
                color: "#3B82F6"
            }
        }
        Column {
            id: column

            width: content.width - 44 - content.spacing

            StyledText {
                objectName: "locked-card-title"
                width: column.width
                wrapMode: Text.Wrap
                text: root.isPrivate ? "Unlock your post-game analysis" : "Play to unlock match analysis"
                textStyle: AppTextStyles.summaryCardTitle
            }
            Item {
                width: 1
                height: 6
            }
            StyledText {
                objectName: "locked-card-body"
                width: column.width
                wrapMode: Text.Wrap
                text: root.isPrivate
                      ? "Enable \u201cExpose Public Match Data\u201d in Dota 2 \u2192 Settings \u2192 Social, then refresh your profile."
                      : "We coach you live during the match. Pick your role and launch \u2014 we\u2019ll do the rest."
                textStyle: AppTextStyles.sessionHeadingSubTitle
            }
            Column {
                objectName: "locked-card-modes"
                visible: !root.isPrivate && root.showModes
                topPadding: 10

                StyledText {
                    text: "Supported: All Pick \u00b7 Ranked All Pick \u00b7 Turbo"
                    textStyle: AppTextStyles.attributionText.withColor("#60A5FA")
                }
                Item {
                    width: 1
                    height: 2
                }
                StyledText {
                    text: "Not supported: Captain\u2019s Mode, Random Draft, Ability Draft, event modes."
                    textStyle: AppTextStyles.attributionText
                }
            }
            Column {
                objectName: "locked-card-role-picker"
                visible: root.canLaunch
                topPadding: 12 * AppScale.heightFactor
                width: column.width

                StyledText {
                    text: "What role will you play?"
                    textStyle: AppTextStyles.sessionHeadingSubTitle.withColor(AppColors.textSecondary)
                }
                Item {
                    width: 1
                    height: 8
                }
                Flow {
                    width: column.width
                    spacing: 8

                    Repeater {
                        model: root.roles

                        RoundedPressable {
                            id: roleChip

                            required property string modelData
                            readonly property bool picked: roleChip.modelData === root.pickedRole

                            objectName: "locked-card-role-" + roleChip.modelData
                            implicitWidth: roleLabel.implicitWidth + 24
                            implicitHeight: roleLabel.implicitHeight + 14
                            borderRadius: 6
                            glowColor: "#3B82F6"
                            lift: roleChip.picked ? 0 : 1
                            accessibleName: roleChip.modelData
                            Accessible.role: Accessible.RadioButton
                            Accessible.checked: roleChip.picked
                            onTapped: root.pickedRole = roleChip.modelData

                            Rectangle {
                                width: roleChip.width
                                height: roleChip.height
                                radius: 6
                                color: roleChip.picked ? Qt.rgba(0x3B / 255, 0x82 / 255, 0xF6 / 255, 0.22)
                                                       : AppColors.card
                                border.color: roleChip.picked ? "#3B82F6" : "#334155"
                                border.width: roleChip.picked ? 1.5 : 1

                                StyledText {
                                    id: roleLabel

                                    anchors.centerIn: parent
                                    text: roleChip.modelData
                                    textStyle: {
                                        const style = AppTextStyles.sessionHeadingSubTitle.withColor(
                                                          roleChip.picked ? "#FFFFFF" : AppColors.textSecondary);
                                        style.weight = roleChip.picked ? 600 : 500;
                                        return style;
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Flow {
                objectName: "locked-card-actions"
                width: column.width
                topPadding: 12 * AppScale.heightFactor
                spacing: 12

                RefreshProfileAction {
                    objectName: "locked-card-refresh-inline"
                    visible: root.isPrivate
                    primary: true
                    hint: root.hint
                    availableAt: root.refreshAvailableAt
                    checking: root.checking
                    failed: root.checkFailed
                    onRefresh: root.refresh()
                }
                LockedPill {
                    objectName: "locked-card-steam-settings"
                    visible: root.isPrivate
                    label: "Open Steam Settings"
                }
                LockedPill {
                    objectName: "locked-card-launch"
                    visible: root.canLaunch
                    emphasised: true
                    label: "Launch Coached Session \u2192"
                    onTapped: root.launch(root.pickedRole)
                }
                LockedPill {
                    objectName: "locked-card-modes-toggle"
                    visible: !root.isPrivate
                    label: root.showModes ? "Hide supported modes" : "View supported modes"
                    onTapped: root.showModes = !root.showModes
                }
            }
            RefreshProfileAction {
                objectName: "locked-card-refresh"
                visible: !root.isPrivate
                topPadding: 12 * AppScale.heightFactor
                primary: !root.canLaunch
                hint: root.hint
                availableAt: root.refreshAvailableAt
                checking: root.checking
                failed: root.checkFailed
                onRefresh: root.refresh()
            }
        }
    }
}
