import QtQuick

// A small diamond: a square turned about its centre by 45 degrees.
Rectangle {
    id: root

    property real size: 7

    width: root.size
    height: root.size
    rotation: 45
    antialiasing: true
}
