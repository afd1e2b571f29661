pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// The troubleshooting rows' 20-pixel outline icons, in the muted text
// colour: "bug", "gauge", "document" and "report".
Shape {
    id: glyph

    property string kind: "document"
    readonly property color ink: "#FF8FA6C4"

    width: 20
    height: 20
    antialiasing: true

    // Bug: a rounded body with a seam, legs on both sides, a head.
    ShapePath {
        strokeColor: glyph.kind === "bug" ? glyph.ink : "transparent"
        strokeWidth: 1.5
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        PathMove { x: 6.5; y: 9 }
        PathArc { x: 13.5; y: 9; radiusX: 3.5; radiusY: 3.5 }
        PathLine { x: 13.5; y: 13 }
        PathArc { x: 6.5; y: 13; radiusX: 3.5; radiusY: 3.5 }
        PathLine { x: 6.5; y: 9 }
        PathMove { x: 10; y: 9 }
        PathLine { x: 10; y: 16 }
        PathMove { x: 3.5; y: 10 }
        PathLine { x: 6.5; y: 11 }
        PathMove { x: 3.5; y: 15 }
        PathLine { x: 6.5; y: 13.5 }
        PathMove { x: 16.5; y: 10 }
        PathLine { x: 13.5; y: 11 }
        PathMove { x: 16.5; y: 15 }
        PathLine { x: 13.5; y: 13.5 }
        PathMove { x: 8; y: 6 }
        PathLine { x: 7; y: 3.5 }
        PathMove { x: 12; y: 6 }
        PathLine { x: 13; y: 3.5 }
    }
    // Speedometer: an open dial and its needle.
    ShapePath {
        strokeColor: glyph.kind === "gauge" ? glyph.ink : "transparent"
        strokeWidth: 1.5
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        PathMove { x: 4; y: 15 }
        PathArc { x: 16; y: 15; radiusX: 7; radiusY: 7; useLargeArc: true }
        PathMove { x: 10; y: 12.5 }
        PathLine { x: 13.5; y: 7.5 }
    }
    // Document: a page with a folded corner and two lines.
    ShapePath {
        strokeColor: glyph.kind === "document" ? glyph.ink : "transparent"
        strokeWidth: 1.5
        fillColor: "transparent"
        joinStyle: ShapePath.RoundJoin
        capStyle: ShapePath.RoundCap
        PathMove { x: 5; y: 2.5 }
        PathLine { x: 11.5; y: 2.5 }
        PathLine { x: 15; y: 6 }
        PathLine { x: 15; y: 17.5 }
        PathLine { x: 5; y: 17.5 }
        PathLine { x: 5; y: 2.5 }
        PathMove { x: 11.5; y: 2.5 }
        PathLine { x: 11.5; y: 6 }
        PathLine { x: 15; y: 6 }
        PathMove { x: 7.5; y: 10.5 }
        PathLine { x: 12.5; y: 10.5 }
        PathMove { x: 7.5; y: 13.5 }
        PathLine { x: 12.5; y: 13.5 }
    }
    // Report: an octagon with an exclamation mark.
    ShapePath {
        strokeColor: glyph.kind === "report" ? glyph.ink : "transparent"
        strokeWidth: 1.5
        fillColor: "transparent"
        joinStyle: ShapePath.RoundJoin
        capStyle: ShapePath.RoundCap
        PathMove { x: 7; y: 2.5 }
        PathLine { x: 13; y: 2.5 }
        PathLine { x: 17.5; y: 7 }
        PathLine { x: 17.5; y: 13 }
        PathLine { x: 13; y: 17.5 }
        PathLine { x: 7; y: 17.5 }
        PathLine { x: 2.5; y: 13 }
        PathLine { x: 2.5; y: 7 }
        PathLine { x: 7; y: 2.5 }
        PathMove { x: 10; y: 6.5 }
        PathLine { x: 10; y: 11 }
        PathMove { x: 10; y: 13.8 }
        PathLine { x: 10; y: 13.9 }
    }
}
