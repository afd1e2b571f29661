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
# The post-game building blocks drawn in QML: the scorecard's cards, atoms,
# section frame and responsive grid.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_v3_document.h
    ${CMAKE_CURRENT_LIST_DIR}/sc_grid_qml.h ${CMAKE_CURRENT_LIST_DIR}/sc_grid_qml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sc_info_icon.h ${CMAKE_CURRENT_LIST_DIR}/sc_info_icon.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/ScCardFrame.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScFigure.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScStatCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScKv.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScVerdictPill.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScVerdictBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScSubhead.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScLevelDots.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScInfoTip.qml
    ${CMAKE_CURRENT_LIST_DIR}/SectionShell.qml
    ${CMAKE_CURRENT_LIST_DIR}/ResponsiveGrid.qml)
# The role-specific section's 12-column grid, its cards and tiles.
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/ScRoleGrid.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScRoleCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScRoleTile.qml)
# The lane-lesson banner: its state over the lessons provider, the route
# painter, and the banners drawn over the map panel.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_lesson_banner_model.h ${CMAKE_CURRENT_LIST_DIR}/pga_lesson_banner_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_lesson_route_painter.h ${CMAKE_CURRENT_LIST_DIR}/pga_lesson_route_painter.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaLessonBanner.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaLessonRequestBanner.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaLessonCinematicBanner.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaLessonMapPanel.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaLessonBannerSkeleton.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaLessonTag.qml)
# The item tile and the tooltip holder over small anchors.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_v3_item_tip.h ${CMAKE_CURRENT_LIST_DIR}/pga_v3_item_tip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_v3_item_tiles.h ${CMAKE_CURRENT_LIST_DIR}/pga_v3_item_tiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_v3_diagonal_fill.h ${CMAKE_CURRENT_LIST_DIR}/pga_v3_diagonal_fill.cpp)
list(APPEND QUORVALIS_QML_FILES ${CMAKE_CURRENT_LIST_DIR}/PgaV3ItemTile.qml)
