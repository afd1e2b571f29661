# The profile tab's skin: its type scale and tones, and the panel, heading,
# eyebrow, hairline, edge bar, tag, meter and chip every panel is drawn from.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/perf_skin.h ${CMAKE_CURRENT_LIST_DIR}/perf_skin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/perf_skin_qml.h)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PerfPanel.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfPanelHeading.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfEyebrow.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfHairline.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfEdgeBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfTag.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfMeter.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfChip.qml)
