/*
 * Connects the window's controls and menu items to the handlers that do the work. The constructor
 * lets Form build the controls from the layout tables, then ties a member to each by id. Load runs
 * the start-up handler and shows the window; after that, events arrive at OnEvent, which finds the
 * handler in a table, while AroundEvent keeps folder reads shared for the length of one action.
 */
#include "window/frmUpgrade.h"

#include <windows.h>

#include "platform/ui/folder_reads.h"
#include "window/layout.h"
#include "window/resource_ids.h"

namespace {

using platform::Event;

// Handlers take no arguments, so a handler bound to two ids, as cmdCancel_Click is, cannot tell
// which one raised the event.
struct Binding {
    int id;
    Event event;
    void (frmUpgrade::*handler)();
};

// A new control or menu item reacts only once its id and event are listed here.
const Binding kBindings[] = {
    {ID_CMD_CANCEL, Event::Click, &frmUpgrade::cmdCancel_Click},
    {IDCANCEL, Event::Click, &frmUpgrade::cmdCancel_Click},  // Esc
    {ID_CMD_OPENCANCEL, Event::Click, &frmUpgrade::cmdOpenCancel_Click},
    {ID_DRIVE1, Event::Change, &frmUpgrade::Drive1_Change},
    {ID_DIR1, Event::Change, &frmUpgrade::Dir1_Change},
    {ID_DIR1, Event::Click, &frmUpgrade::Dir1_Click},
    {ID_FILELIST1, Event::Click, &frmUpgrade::FileList1_Click},
    {ID_CMD_OPENOK, Event::Click, &frmUpgrade::cmdOpenOK_Click},
    {ID_CMD_OPENBACK, Event::Click, &frmUpgrade::cmdOpenBack_Click},
    {ID_MNU_OPT_UPGRADE, Event::Click, &frmUpgrade::mnuOptUpgrade_Click},
    {ID_MNU_OPT_DOWNGRADE, Event::Click, &frmUpgrade::mnuOptDowngrade_Click},
    {ID_MNU_OPT_SHORTCUT, Event::Click, &frmUpgrade::mnuOptShortcut_Click},
    {ID_MNU_HELP_CONTENTS, Event::Click, &frmUpgrade::mnuHelpContents_Click},
    {ID_MNU_HELP_VERSION, Event::Click, &frmUpgrade::mnuHelpVersion_Click},
};

}  // namespace

// The base is constructed before the members, which is why Child and Handle can already be used in
// this list. An id missing from the layout tables would have no control to find.
frmUpgrade::frmUpgrade()
    : Form(layout::kForm, layout::kControls, layout::kControlCount),
      lblHelp(Child(ID_LBL_HELP)),
      lblDrive(Child(ID_LBL_DRIVE)),
      Drive1(*this, ID_DRIVE1),
      lblDir1(Child(ID_LBL_DIR1)),
      Dir1(*this, ID_DIR1),
      lblFileList1(Child(ID_LBL_FILELIST1)),
      FileList1(*this, ID_FILELIST1),
      lbl{platform::Label(Child(ID_LBL0)), platform::Label(Child(ID_LBL1))},
      cmdCancel(Child(ID_CMD_CANCEL)),
      prgCopy(Child(ID_PRG_COPY)),
      picFileOpen(Child(ID_PIC_FILEOPEN)),
      lblPointOpen(Child(ID_LBL_POINTOPEN)),
      lblOpenFileName(Child(ID_LBL_OPENFILENAME)),
      cmdOpenOK(Child(ID_CMD_OPENOK)),
      cmdOpenCancel(Child(ID_CMD_OPENCANCEL)),
      cmdOpenBack(Child(ID_CMD_OPENBACK)),
      mnuOptUpgrade(Handle(), ID_MNU_OPT_UPGRADE),
      mnuOptDowngrade(Handle(), ID_MNU_OPT_DOWNGRADE),
      mnuOptShortcut(Handle(), ID_MNU_OPT_SHORTCUT),
      mnuHelpContents(Handle(), ID_MNU_HELP_CONTENTS),
      mnuHelpVersion(Handle(), ID_MNU_HELP_VERSION) {}

void frmUpgrade::Load() {
    RunEvent([this] { Form_Load(); });
    // A failure in Form_Load is shown by RunEvent and ends the program rather than reaching this
    // point as an exception, so the window may be gone; showing or focusing it then would be
    // wrong.
    if (!Loaded()) return;
    Show();
    FileList1.Focus();
}

// One read of a folder per user action: when the folder list opens a folder, the file list shows
// the same listing.
void frmUpgrade::AroundEvent(const std::function<void()>& body) {
    // Must stay a named local: it has to live until body returns, and a temporary would end before
    // body starts.
    platform::ReadOnce reads;
    body();
}

void frmUpgrade::OnEvent(int id, Event event) {
    // A pair not in the table is ignored. The loop goes on after a match, so listing a pair twice
    // would run both handlers, in table order.
    for (const Binding& binding : kBindings)
        if (binding.id == id && binding.event == event) (this->*binding.handler)();
}
