// Reaching the running utility from another process, through its windows only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace remote {

// A visible top-level window of the process with that class; null when there is none.
HWND FindVisible(DWORD processId, const wchar_t* className);
// Polls until found, for about a minute: a first start under Wine can be slow.
HWND WaitForForm(DWORD processId);
// The next message box the process shows; null when none appears.
HWND WaitForMessageBox(DWORD processId);
std::wstring MessageText(HWND box);
// Presses a button without waiting for what it sets off (a handler may show a modal box).
void Press(HWND button);
void AnswerMessageBox(HWND box);

std::vector<std::wstring> ListItems(HWND list);
// Waits until the list shows an item reading text (indentation aside); its index, or -1.
int WaitForItem(HWND list, const std::wstring& text);
// Selects an item and tells the window, as a user's click (or double-click) does.
void Click(HWND list, int index);
void DoubleClick(HWND list, int index);
void ChooseMenu(HWND form, int id);

// The control that has the keyboard focus in that thread; null when none has it.
HWND Focused(DWORD threadId);
// Polls until the control with that id has the focus; false when it does not come.
bool WaitForFocus(DWORD threadId, int id);
// Polls until state() holds, for about a minute; false when it does not come.
bool WaitUntil(const std::function<bool()>& state);
// A key pressed on the control that has the focus, through the program's own message loop.
void PressKey(DWORD threadId, UINT key);

}  // namespace remote
