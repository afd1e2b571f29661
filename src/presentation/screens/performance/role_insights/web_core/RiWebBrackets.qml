import QtQuick

// Two corner brackets over a web stage.
Item {
    property real inset: 12
}
