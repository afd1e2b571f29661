# The no-data profile page's identity row, card and feature cards.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/no_match_data.h ${CMAKE_CURRENT_LIST_DIR}/no_match_data.cpp
    ${CMAKE_CURRENT_LIST_DIR}/no_match_data_controller.h ${CMAKE_CURRENT_LIST_DIR}/no_match_data_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/ProfileInfoWidget.qml
    ${CMAKE_CURRENT_LIST_DIR}/NoMatchDataCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/FeatureCard.qml)
# The feature cards' icons, at the paths the card lists name.
list(APPEND QUORVALIS_QML_RESOURCES
    ${PROJECT_SOURCE_DIR}/src/assets/icons/arrow_trending.svg
    ${PROJECT_SOURCE_DIR}/src/assets/icons/sparkle.svg
    ${PROJECT_SOURCE_DIR}/src/assets/icons/Ribbon.svg)
