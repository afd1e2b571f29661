# The role insights vocabulary: roles, verdicts, categories, the records a
# profile's classification becomes, the fixed stat tables, and the handles
# QML passes between the screen, the panel and the painters.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ri_records.h ${CMAKE_CURRENT_LIST_DIR}/ri_records.cpp)
