# Content swap, shake, the gated loops and the scroll aids.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/motion_views.h ${CMAKE_CURRENT_LIST_DIR}/motion_views.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/SwapContent.qml
    ${CMAKE_CURRENT_LIST_DIR}/Shake.qml
    ${CMAKE_CURRENT_LIST_DIR}/GatedLoop.qml
    ${CMAKE_CURRENT_LIST_DIR}/GatedLottie.qml
    ${CMAKE_CURRENT_LIST_DIR}/AnimatedBorder.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScrollMoreIndicator.qml
    ${CMAKE_CURRENT_LIST_DIR}/SmoothWheelScroll.qml
    ${CMAKE_CURRENT_LIST_DIR}/CutEdgeBox.qml)
