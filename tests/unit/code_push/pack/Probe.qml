import QtQml

QtObject {
    property string origin: "patch"
}
