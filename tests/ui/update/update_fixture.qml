import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The update views on a page of the application's size: the updater's host
// around a stand-in page, the chip where the app bar puts it, the card where
// the title bar opens it, and the loop banner under a stand-in app bar. The
// dialogs' host is mounted on demand, as the root mounts it.
T.ApplicationWindow {
    id: window

    property bool hostMounted: true
    property bool popoverShown: false
    property bool bannerShown: false
    property int popoverClosed: 0
    readonly property Item popover: popoverLoader.item
    readonly property Item banner: bannerLoader.item

    width: 1440
    height: 900
    color: AppColors.background
    font: AppTheme.bodyText.font

    BinaryUpdateHost {
        objectName: "host"
        anchors.fill: parent

        Rectangle {
            objectName: "page"
            anchors.fill: parent
            color: AppColors.background

            Rectangle {
                objectName: "appBarStandIn"
                width: parent.width
                height: 64
                color: AppColors.background

                BinaryUpdateIndicator {
                    objectName: "indicator"
                    anchors.right: parent.right
                    anchors.rightMargin: 120
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Loader {
                id: bannerLoader

                objectName: "bannerSlot"
                y: 65
                width: parent.width
                active: window.bannerShown
                sourceComponent: LoopGuardBanner {}
            }
            Loader {
                id: popoverLoader

                x: parent.width - 380
                y: 120
                width: 360
                active: window.popoverShown
                sourceComponent: UpdatePopover {
                    onClosed: window.popoverClosed++
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: window.hostMounted
        sourceComponent: DialogHost {}
    }
}
