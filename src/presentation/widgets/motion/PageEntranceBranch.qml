pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Wraps one main tab's page in the entrance generation of its tab.
PageEntrance {
    id: root

    required property int index
    property MainTabEntrances entrances: null

    generation: root.entrances ? (root.entrances.generations[String(root.index)] ?? 0) : 0
}
