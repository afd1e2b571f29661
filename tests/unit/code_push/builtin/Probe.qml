import QtQml

QtObject {
    property string origin: "built-in"
}
