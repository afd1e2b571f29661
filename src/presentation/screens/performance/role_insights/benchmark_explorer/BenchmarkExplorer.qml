import QtQuick
import Quorvalis.Ui

// The modal window of hero benchmarks over the profile. Place one where the
// role card can reach it and call open() with the panel's request.
Item {
    id: root

    function open(request) {
    }
}
