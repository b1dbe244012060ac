#include "window/frmUpgrade.h"

void frmUpgrade::FileList1_Click() {}
