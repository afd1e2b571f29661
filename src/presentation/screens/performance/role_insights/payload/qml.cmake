# The role insights payload parser, the per-role rubrics and groups, and the
# mini goals' words.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/role_insights_payload.h ${CMAKE_CURRENT_LIST_DIR}/role_insights_payload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_rubrics.h ${CMAKE_CURRENT_LIST_DIR}/ri_rubrics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_goal_meta.h ${CMAKE_CURRENT_LIST_DIR}/ri_goal_meta.cpp)
