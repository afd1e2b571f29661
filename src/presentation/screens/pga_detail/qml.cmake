# The post-game analysis page: its load step and the debrief tab.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_detail_screen_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/pga_detail_screen_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_debrief_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/pga_debrief_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaDetailScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefView.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefHeroSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefHeader.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefMetaChip.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefHeroStrip.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3HeroPortrait.qml)
