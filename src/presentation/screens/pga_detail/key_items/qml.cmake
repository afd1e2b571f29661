# The debrief's key-item timeline: its view data, the dashed phase marker
# and the section drawn over them.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_key_item_timeline_model.h ${CMAKE_CURRENT_LIST_DIR}/pga_key_item_timeline_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_dashed_v_line.h ${CMAKE_CURRENT_LIST_DIR}/pga_dashed_v_line.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaKeyItemsSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaKeyItemTimeline.qml)
