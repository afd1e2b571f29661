#pragma once

// QML names of the set-up screen's state and of the folder picker its
// dialog answers through; the screen creates both.

#include "presentation/screens/gsi_setup/folder_picker.h"
#include "presentation/screens/gsi_setup/gsi_setup_flow.h"

#include <QtQml/qqml.h>

namespace quorvalis {

struct GsiSetupFlowForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::GsiSetupFlow)
    QML_NAMED_ELEMENT(GsiSetupFlow)
};

struct DialogFolderPickerForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::DialogFolderPicker)
    QML_NAMED_ELEMENT(DialogFolderPicker)
};

} // namespace quorvalis
