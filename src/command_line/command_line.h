// The unattended command line, for deployment tools: the same rules, checks and file operations
// as the window, no window and no message box, one line of result and an exit code.
//   "Brevlo Upgrade Manager.exe" /upgrade <upgrade file> <program file> [/allow-older] [/log <file>]
//   "Brevlo Upgrade Manager.exe" /downgrade <program file> [/log <file>]
//   "Brevlo Upgrade Manager.exe" /?
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "apply/jobs/outcome.h"

namespace command_line {

// Never reused for anything else: deployment tools read them.
enum ExitCode : int {
    kDone = 0,
    kWrongCommandLine = 1,    // usage printed
    kRefused = 2,             // refused by a rule or a check; nothing was changed
    kAlreadyThisUpgrade = 3,  // nothing was changed
    kInUse = 4,               // another program holds the program file: try again later
    kNeedsRights = 5,         // the program's folder needs administrator rights
    kFailedAtStep = 10,       // + the step; the program is in place under its name
    kNotPutBack = 20,         // failed, and the program could not be put back (the output says where)
    kRecoveryFailed = 21,     // an interrupted earlier job on the program could not be repaired, or its
                              // journal was damaged
    kInternalError = 30,      // an error that is no known failure; the output names it
};

using Writer = std::function<void(const std::wstring& line)>;

// args: the words after the program's own name. out takes the result line, error the rest.
int Run(const std::vector<std::wstring>& args, const Writer& out, const Writer& error);

// The exit code for how a job ended.
int ExitCodeOf(const apply::Outcome& outcome);

// An error that is no known failure, said through error: the code to end with.
int InternalError(const std::wstring& what, const Writer& error);

// The usage text, with the exit codes.
std::wstring Usage();

}  // namespace command_line
