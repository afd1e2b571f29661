# Makes a code-push pack of the whole "Quorvalis.Ui" module the way a
# release would (rcc --binary over the module's own resource list), with
# the root window's title changed so a test can tell the pack's QML ran.
#   cmake -DQRC=<module qrc> -DROOT_WINDOW=<RootWindow.qml> -DWORK=<dir> -DRCC=<rcc> -DOUT=<pack> -P this
file(READ "${QRC}" _qrc)
file(READ "${ROOT_WINDOW}" _qml)
set(_from "title: qsTr(\"Quorvalis\")")
string(FIND "${_qml}" "${_from}" _at)
string(FIND "${_qrc}" ">${ROOT_WINDOW}<" _listed)
if(_at EQUAL -1 OR _listed EQUAL -1)
    message(FATAL_ERROR "the root window or its title is not where the pack expects it")
endif()
string(REPLACE "${_from}" "title: qsTr(\"Quorvalis Patched\")" _qml "${_qml}")
file(WRITE "${WORK}/RootWindow.qml" "${_qml}")
string(REPLACE ">${ROOT_WINDOW}<" ">${WORK}/RootWindow.qml<" _qrc "${_qrc}")
file(WRITE "${WORK}/module_pack.qrc" "${_qrc}")
execute_process(COMMAND "${RCC}" --binary "${WORK}/module_pack.qrc" -o "${OUT}" RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "rcc failed: ${_result}")
endif()
