/*
 * Describes the main window as constant data: one record for the form itself and a table with a
 * row for each control, giving its id, kind, text, place, font, flags and parent. A last field of
 * 0 puts a control on the form; the rows ending in ID_PIC_FILEOPEN belong to the confirmation
 * panel, are placed from its corner, and follow the panel's own row. Rows flagged kHiddenAtStart
 * wait for the window's handlers to show them.
 */
#include "window/layout.h"

#include "window/resource_ids.h"
#include "window/texts.h"

namespace layout {

using platform::ControlKind;
using platform::FontKind;
using namespace platform;  // control flags

// Width, then height, in twips: at 15 to a pixel (96 DPI), 6240 by 5865 is 416 by 391 pixels.
// Cancel/Exit reaches lowest, to 5460 + 315 = 5775.
const FormSpec kForm = {texts::kCaption, 6240, 5865, IDR_MAIN_MENU};

// Creation order is the Tab order.
const ControlSpec kControls[] = {
    {ID_LBL_HELP, ControlKind::Label,
     L"To Upgrade: Browse to and Select the Upgrade File. Click Apply Upgrade to Complete.", {120, 120, 5955, 495},
     FontKind::Bold, kCentered | kWordWrap, 0},
    {ID_LBL_DRIVE, ControlKind::Label, L"Drive:", {180, 720, 525, 195}, FontKind::Bold,
     kAutoSize | kBlackText, 0},
    {ID_DRIVE1, ControlKind::DriveList, nullptr, {180, 1020, 2235, 315}, FontKind::Regular, 0, 0},
    {ID_LBL_DIR1, ControlKind::Label, L"Folder:", {180, 1500, 600, 195}, FontKind::Bold,
     kAutoSize | kBlackText, 0},
    {ID_DIR1, ControlKind::DirList, nullptr, {180, 1800, 2715, 2790}, FontKind::Regular, 0, 0},
    {ID_LBL_FILELIST1, ControlKind::Label, L"Files", {3120, 1500, 405, 195}, FontKind::Bold,
     kAutoSize | kBlackText, 0},
    {ID_FILELIST1, ControlKind::FileList, nullptr, {3060, 1800, 3015, 2820}, FontKind::Regular, 0, 0},
    {ID_LBL0, ControlKind::Label, L"File #1 =", {180, 4740, 5835, 255}, FontKind::Regular, kHiddenAtStart, 0},
    {ID_LBL1, ControlKind::Label, L"File #2 =", {180, 5100, 5835, 255}, FontKind::Regular, kHiddenAtStart, 0},
    {ID_CMD_CANCEL, ControlKind::Button, L"Cancel/Exit", {3840, 5460, 2235, 315}, FontKind::Regular, 0, 0},
    // Long copies only: where the chosen-file labels leave room, left of Cancel/Exit.
    {ID_PRG_COPY, ControlKind::ProgressBar, nullptr, {180, 5475, 3540, 285}, FontKind::Regular, kHiddenAtStart, 0},
    {ID_PIC_FILEOPEN, ControlKind::Panel, nullptr, {1140, 1620, 4035, 1395}, FontKind::Regular, kHiddenAtStart, 0},
    {ID_LBL_POINTOPEN, ControlKind::Label, L"Selected File = ...", {120, 60, 1515, 240}, FontKind::Large,
     kAutoSize, ID_PIC_FILEOPEN},
    {ID_LBL_OPENFILENAME, ControlKind::Label, L"lblFileName", {120, 360, 1095, 240}, FontKind::Large,
     kAutoSize, ID_PIC_FILEOPEN},
    {ID_CMD_OPENOK, ControlKind::Button, L"OK", {120, 780, 855, 315}, FontKind::Regular, 0, ID_PIC_FILEOPEN},
    {ID_CMD_OPENCANCEL, ControlKind::Button, L"Cancel", {1080, 780, 1155, 315}, FontKind::Regular, 0,
     ID_PIC_FILEOPEN},
    {ID_CMD_OPENBACK, ControlKind::Button, L"Return to List", {2340, 780, 1515, 315}, FontKind::Regular, 0,
     ID_PIC_FILEOPEN},
};

// Counted here because layout.h declares the array without a bound, so sizeof cannot measure it
// elsewhere; a row added above is counted by itself.
const std::size_t kControlCount = sizeof kControls / sizeof kControls[0];

}  // namespace layout
