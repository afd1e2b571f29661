# The post-game badges and boxes; their state colours and styles come from
# the look beside them.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_v3_badge_look.h ${CMAKE_CURRENT_LIST_DIR}/pga_v3_badge_look.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3Pill.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3ResultTag.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3Card.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3DeltaBadge.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaVerdictRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3InfoBox.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3Label.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3Divider.qml)
