#pragma once

// Keeps a window's accessibility tree out of reach. Qt Quick publishes every
// accessible item of a window, and an ignored item only hands its children
// up to its parent; a window whose "excludeSemantics" property is true when
// it is first described instead publishes only itself (title and frame),
// with no children, and any of its items asked for directly describes
// nothing and has no children either.

namespace quorvalis {

// Puts the exclusion in front of Qt Quick's own descriptions. Call after the
// window's QML is loaded (loading it installs Qt Quick's) and before it is
// shown; calling again is harmless.
void installSemanticsExclusion();

} // namespace quorvalis
