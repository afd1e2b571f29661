pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Quorvalis.Ui

// Every swatch, every text style and the cut shapes, laid out in design
// pixels so the sheet scales with the window like a screen does.
Rectangle {
    id: sheet

    color: AppColors.background

    readonly property var swatches: ["textPrimary", "textBody", "textMuted", "accent", "accentGlow", "onAccent",
        "positive", "warning", "negative", "background", "surface", "card", "raised", "selectedFill", "outline",
        "hairline", "textBright", "textSecondary", "frameBorder", "windowBackground", "schemeSecondary",
        "containerGradientStart", "placeholderFill"]
    readonly property var rampStyles: ["eyebrow", "chip", "control", "title", "headline"]
    readonly property var rampFigures: ["numberLg", "numberXl"]
    readonly property var bodyStyles: ["small", "body", "bodyStrong"]
    readonly property var monoStyles: ["number", "code"]
    readonly property var screenStyles: ["attributionText", "emptyStateTitle", "factionWinrateTitle",
        "hoverTooltipTitle", "profilePlayerName", "roleCardStatValue", "roleCardTitle", "selectRoleText",
        "sessionHeading", "sessionSummaryTitle", "summaryCardTitle", "trendAnlaysisToolTipScore"]

    onWidthChanged: AppScale.windowSize = Qt.size(width, height)
    onHeightChanged: AppScale.windowSize = Qt.size(width, height)

    Flow {
        id: swatchRow

        x: AppDimensions.spaceXl
        y: AppDimensions.heightXl
        width: sheet.width - 2 * AppDimensions.spaceXl
        spacing: AppDimensions.spaceSm

        Repeater {
            model: sheet.swatches

            Column {
                id: swatch

                required property string modelData

                spacing: AppDimensions.heightXs

                Rectangle {
                    objectName: "swatch." + swatch.modelData
                    width: AppScale.widthFactor * 52
                    height: AppScale.heightFactor * 36
                    color: AppColors[swatch.modelData]
                    border.color: AppColors.frameBorder
                    border.width: 0
                }
                StyledText {
                    width: AppScale.widthFactor * 52
                    text: swatch.modelData
                    textStyle: AppTextStyles.codeAt(0.7)
                    elide: Text.ElideRight
                }
            }
        }
    }

    Row {
        id: typeColumns

        x: AppDimensions.spaceXl
        y: swatchRow.y + swatchRow.height + AppDimensions.heightXl
        spacing: AppDimensions.space2xl

        Column {
            spacing: AppDimensions.heightXs

            Repeater {
                model: sheet.rampStyles

                StyledText {
                    required property string modelData

                    objectName: "style." + modelData
                    text: modelData + " Rajdhani 2026"
                    textStyle: AppTextStyles[modelData]
                }
            }
            Repeater {
                model: sheet.rampFigures

                TabularText {
                    required property string modelData

                    objectName: "style." + modelData
                    text: "1 111 888 0.35"
                    textStyle: AppTextStyles[modelData]
                }
            }
            TabularText {
                objectName: "style.score"
                text: "87.5"
                textStyle: DsType.score
            }
        }

        Column {
            spacing: AppDimensions.heightXs

            Repeater {
                model: sheet.bodyStyles

                StyledText {
                    required property string modelData

                    objectName: "style." + modelData
                    text: modelData + ": Geist running text for the coach's notes 0123456789"
                    textStyle: AppTextStyles[modelData]
                }
            }
            Repeater {
                model: sheet.monoStyles

                TabularText {
                    required property string modelData

                    objectName: "style." + modelData
                    text: "12.50 1111 8888 -42"
                    textStyle: AppTextStyles[modelData]
                }
            }
            StyledText {
                objectName: "style.dsEyebrow"
                text: "DSTYPE EYEBROW"
                textStyle: DsType.eyebrow()
            }
            StyledText {
                objectName: "style.dsHeadline"
                text: "DsType headline"
                textStyle: DsType.headline
            }
            StyledText {
                objectName: "style.pgaLabel"
                text: "PGA LABEL"
                textStyle: PgaV3TextStyles.label()
            }
            TabularText {
                objectName: "style.pgaNumber"
                text: "1.11 8.88"
                textStyle: PgaV3TextStyles.number(AppColors.positive)
            }
        }

        Column {
            spacing: AppDimensions.heightXs

            Repeater {
                model: sheet.screenStyles

                StyledText {
                    required property string modelData

                    objectName: "style." + modelData
                    text: modelData
                    textStyle: AppTextStyles[modelData]
                }
            }
        }
        DsDialogFrame {
            frameWidth: AppScale.widthFactor * 330
            closeButton: ThemeButton {
                objectName: "dialog.close"
                variant: AppTheme.Icon
                text: "X"
            }

            DsDialogBody {
                objectName: "dialog.body"
                width: parent.width
                title: "Delete this goal?"
                message: "The goal and its progress are removed for good."
                reserveCloseSpace: true
                actions: [
                    ThemeButton { variant: AppTheme.Text; text: "CANCEL" },
                    ThemeButton { variant: AppTheme.Outlined; text: "KEEP" },
                    ThemeButton { text: "DELETE" }
                ]
            }
        }
    }

    Row {
        x: AppDimensions.spaceXl
        y: typeColumns.y + typeColumns.height + AppDimensions.heightXl
        spacing: AppDimensions.space2xl

        HeaderBand {
            width: AppScale.widthFactor * 420
            seenKey: "sheet.header"
            leading: StyledText {
                objectName: "header.leading"
                text: "QUORVALIS"
                textStyle: AppTextStyles.control
            }
            eyebrow: "Performance"
            title: "Your last ten matches"
            subtitle: "Lane phase, fights and objectives at a glance."
        }
    }

    Row {
        id: shapes

        x: AppDimensions.spaceXl
        y: sheet.height - height - AppDimensions.height3xl
        spacing: AppDimensions.spaceXl

        CutShape {
            objectName: "cut.large"
            width: AppScale.widthFactor * 220
            height: AppScale.heightFactor * 120
            cutWidth: CutShapeBorder.fromRun(40).width
            cutHeight: CutShapeBorder.fromRun(40).height
            fillColor: AppColors.textPrimary
        }
        CutShape {
            objectName: "cut.stroked"
            width: AppScale.widthFactor * 160
            height: AppScale.heightFactor * 60
            cutWidth: CutShapeBorder.themeCut.width * 2
            cutHeight: CutShapeBorder.themeCut.height * 2
            fillColor: AppColors.card
            strokeColor: AppColors.accent
            strokeWidth: 2
        }
        CutOutline {
            objectName: "cut.shape"
            width: AppScale.widthFactor * 120
            height: AppScale.heightFactor * 60
            cutWidth: CutShapeBorder.fromRun(16).width
            cutHeight: CutShapeBorder.fromRun(16).height
            fillColor: AppColors.selectedFill
            strokeColor: AppColors.positive
            strokeWidth: 2
        }
        CutShape {
            objectName: "cut.gradient"
            width: AppScale.widthFactor * 160
            height: AppScale.heightFactor * 60
            cutWidth: CutShapeBorder.themeCut.width
            cutHeight: CutShapeBorder.themeCut.height
            fillGradient: AppColors.sessionSingleMatchGradient(true)
            strokeColor: AppColors.outline
            strokeWidth: 1
        }
        Item {
            width: glowBox.width
            height: glowBox.height

            GlowShape {
                id: glow

                anchors.fill: glowBox
                anchors.margins: -glow.reach
                cutWidth: CutShapeBorder.themeCut.width
                cutHeight: CutShapeBorder.themeCut.height
                color: AppTheme.glow(AppColors.accentGlow)
                blurRadius: 16
            }
            CutShape {
                id: glowBox

                objectName: "cut.glowing"
                width: AppScale.widthFactor * 120
                height: AppScale.heightFactor * 60
                cutWidth: CutShapeBorder.themeCut.width
                cutHeight: CutShapeBorder.themeCut.height
                fillColor: AppColors.card
                strokeColor: AppColors.accent
                strokeWidth: 1
            }
        }
        Item {
            width: AppScale.widthFactor * 60
            height: AppScale.heightFactor * 60

            Rectangle {
                id: blurSource

                objectName: "effect.source"
                anchors.fill: parent
                anchors.margins: AppDimensions.spaceLg
                color: AppColors.warning
            }
            SafeEffect {
                objectName: "effect.blur"
                anchors.fill: blurSource
                source: blurSource
                GaussianBlur {
                    anchors.fill: parent
                    radius: 16
                    samples: 33
                    transparentBorder: true
                }
            }
        }
        Column {
            spacing: AppDimensions.heightSm

            Row {
                spacing: AppDimensions.spaceSm

                ThemeButton {
                    objectName: "button.filled"
                    text: "FILLED"
                }
                ThemeButton {
                    variant: AppTheme.Outlined
                    text: "OUTLINED"
                }
                ThemeButton {
                    variant: AppTheme.Text
                    text: "TEXT"
                }
                ThemeButton {
                    objectName: "button.disabled"
                    text: "DISABLED"
                    enabled: false
                }
            }
            Row {
                spacing: AppDimensions.spaceSm

                ThemeChip {
                    text: "CHIP"
                }
                ThemeChip {
                    text: "SELECTED"
                    checked: true
                }
                ThemeSwitch {
                    checked: true
                }
                ThemeTextField {
                    label: "STEAM ID"
                    placeholderText: "7656119..."
                    width: AppScale.widthFactor * 220
                }
            }
        }
    }
}
