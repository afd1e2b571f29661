# The QML module "Quorvalis.Ui". Its QML files and QML-facing C++ types live
# beside the code they present (core/theme, presentation/widgets, screens...);
# each such folder has a qml.cmake fragment that appends to the two lists
# below. The module is defined here, in the src/ scope, so that resource
# paths are the files' paths relative to src/.
set(QUORVALIS_QML_FILES)
set(QUORVALIS_QML_SOURCES)
set(QUORVALIS_QML_RESOURCES)
file(GLOB_RECURSE _qml_fragments CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/qml.cmake")
list(SORT _qml_fragments)
foreach(_fragment IN LISTS _qml_fragments)
    include(${_fragment})
endforeach()

# Resource paths follow the file's place under src/ (absolute paths would be
# taken as aliases verbatim).
foreach(_list QUORVALIS_QML_FILES QUORVALIS_QML_RESOURCES)
    set(_relative)
    foreach(_file IN LISTS ${_list})
        file(RELATIVE_PATH _rel "${CMAKE_CURRENT_SOURCE_DIR}" "${_file}")
        list(APPEND _relative "${_rel}")
    endforeach()
    set(${_list} ${_relative})
endforeach()

qt_add_library(quorvalis_ui STATIC)
qt_add_qml_module(quorvalis_ui
    URI Quorvalis.Ui
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/Quorvalis/Ui
    QML_FILES ${QUORVALIS_QML_FILES}
    SOURCES ${QUORVALIS_QML_SOURCES}
    RESOURCES ${QUORVALIS_QML_RESOURCES}
    NO_PLUGIN_OPTIONAL
    DEPENDENCIES QtQuick)
target_link_libraries(quorvalis_ui PUBLIC
    quorvalis_presentation Qt6::Quick Qt6::QuickControls2 Qt6::QuickTemplates2 Qt6::Svg)
target_include_directories(quorvalis_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The generated type registrations include each QML-facing header by its bare
# name, so their folders must be on the include path.
set(_qml_header_dirs)
foreach(_source IN LISTS QUORVALIS_QML_SOURCES)
    if(_source MATCHES "\\.h$")
        get_filename_component(_dir "${_source}" DIRECTORY)
        list(APPEND _qml_header_dirs "${_dir}")
    endif()
endforeach()
list(REMOVE_DUPLICATES _qml_header_dirs)
target_include_directories(quorvalis_ui PRIVATE ${_qml_header_dirs})
quorvalis_warnings(quorvalis_ui)
