import QtQuick
import Quorvalis.Ui

// Equal cells.
PhaseRow2 {
    leftParts: 1
    rightParts: 1
}
