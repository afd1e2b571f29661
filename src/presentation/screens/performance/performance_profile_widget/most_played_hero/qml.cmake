list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/most_played_heroes_data.h ${CMAKE_CURRENT_LIST_DIR}/most_played_heroes_data.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/MostPlayedHeroWidget.qml)
