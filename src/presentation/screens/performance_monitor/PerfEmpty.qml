pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Stands in for a table with no rows.
StyledText {
    topPadding: 8
    bottomPadding: 8
    textFormat: Text.PlainText
    textStyle: DsType.small
}
