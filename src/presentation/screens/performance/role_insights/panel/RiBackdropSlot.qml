import QtQuick

// Where the panel's painted backdrop lies, under the content and taking no
// input.
Item {
    objectName: "riBackdropSlot"
    enabled: false
}
