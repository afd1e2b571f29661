# The conditional rules tab, its rule editor and subject picker, the row
# frame, add button and role selector the callouts tabs share, and the phrase
# vocabulary and starter templates the rule editors build on.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../logic/callout_vocabulary.h
    ${CMAKE_CURRENT_LIST_DIR}/../logic/callout_vocabulary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../logic/callout_templates.h
    ${CMAKE_CURRENT_LIST_DIR}/../logic/callout_templates.cpp)
