#include "window/frmUpgrade.h"

void frmUpgrade::cmdOpenOK_Click() {}

void frmUpgrade::cmdOpenBack_Click() {}

void frmUpgrade::mnuOptUpgrade_Click() {}

void frmUpgrade::mnuOptDowngrade_Click() {}
