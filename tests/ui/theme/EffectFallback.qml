import QtQuick
import Qt5Compat.GraphicalEffects
import Quorvalis.Ui

Rectangle {
    width: 120
    height: 120
    color: AppColors.background

    Rectangle {
        id: square

        objectName: "effect.source"
        x: 30
        y: 30
        width: 60
        height: 60
        color: AppColors.warning
    }
    SafeEffect {
        objectName: "effect.blur"
        anchors.fill: square
        source: square
        GaussianBlur {
            anchors.fill: parent
            radius: 16
            samples: 33
        }
    }
}
