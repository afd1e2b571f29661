pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The one way the kit uses a Qt5Compat graphical effect: where nothing
// painted serves (large animated blurs, the glass backdrop). Those effects are
// shaders, which the software scene graph cannot draw (it would show
// nothing), so there the effect is hidden and the source shown as it is.
//   SafeEffect { anchors.fill: box; source: box; GaussianBlur { anchors.fill: parent } }
Item {
    id: root

    // The item the effect draws from; sized and placed by the caller.
    required property Item source
    // The Qt5Compat effect, declared inside; its `source` is set here.
    default property Item effect: null
    // Whether the effect replaces the source (a blur) or sits beside it.
    property bool hidesSource: true
    readonly property bool effectActive: root.effect !== null && root.GraphicsInfo.api !== GraphicsInfo.Software

    implicitWidth: root.source.width
    implicitHeight: root.source.height

    onEffectChanged: {
        if (root.effect) {
            root.effect.parent = root;
            root.effect.source = root.source;
        }
    }

    Binding {
        target: root.effect
        when: root.effect !== null
        property: "visible"
        value: root.effectActive
    }
    Binding {
        target: root.source
        property: "visible"
        value: !(root.effectActive && root.hidesSource)
    }
}
