#include "window/frmUpgrade.h"

void frmUpgrade::mnuOptShortcut_Click() {}

void frmUpgrade::mnuHelpContents_Click() {}

void frmUpgrade::mnuHelpVersion_Click() {}
