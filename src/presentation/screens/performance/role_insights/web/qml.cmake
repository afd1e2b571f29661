# What the two role webs share: the wheel geometry, the stage layout and the
# panel's text styles.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ri_text.h ${CMAKE_CURRENT_LIST_DIR}/ri_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_web_geometry.h ${CMAKE_CURRENT_LIST_DIR}/ri_web_geometry.cpp)
