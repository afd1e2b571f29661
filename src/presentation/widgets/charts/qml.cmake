# Drawing blocks shared by the line charts (the profile's trend, the recent
# matches graph).
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/smooth_path.h ${CMAKE_CURRENT_LIST_DIR}/smooth_path.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chart_motion.h ${CMAKE_CURRENT_LIST_DIR}/chart_motion.cpp)
