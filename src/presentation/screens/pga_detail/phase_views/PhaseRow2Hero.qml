import QtQuick
import Quorvalis.Ui

// The left cell wider: 13 parts to 10.
PhaseRow2 {
    leftParts: 13
    rightParts: 10
}
