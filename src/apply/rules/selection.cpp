/*
 * Turns the files a user names into a Request, throwing a Refusal at the first rule broken. The
 * Choose functions look a name up on disk, judge its form, and then check the file itself.
 * SelectUpgrade and SelectDowngrade split full paths and run those same checks for a caller that
 * has the paths at once. An upgrade file has to be chosen before its program, because its base
 * name decides which program fits.
 */
#include "apply/rules/selection.h"

#include "apply/rules/checks.h"
#include "apply/rules/name_rules.h"
#include "apply/rules/refusal.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/sha256.h"
#include "platform/os/text.h"
#include "probes/modNoCase.h"

namespace apply {
namespace {

using namespace platform;

// The name as its folder spells it; refused, naming the path, when nothing or a folder is there.
std::wstring NameOnDisk(const wchar_t* what, const std::wstring& folder, const std::wstring& name) {
    const std::wstring path = folder + name;
    // Opened by its path, such a name is a device: it could hang the job, or take what it writes.
    if (IsDeviceName(name))
        throw Refusal(std::wstring(L"The ") + what + L" " + path + L" has the name of a device, not of a file. " +
                      L"Nothing was changed.");
    // The entry gives both the attributes and the spelling on disk. Callers go on with the
    // returned name, so the case the user typed does not travel into the job.
    const auto entry = Lookup(path);
    if (!entry) throw Refusal(std::wstring(L"The ") + what + L" " + path + L" does not exist. Nothing was changed.");
    if (entry->attributes & kDirectory)
        throw Refusal(std::wstring(L"The ") + what + L" " + path + L" is a folder, not a file. Nothing was changed.");
    return entry->name;
}

[[noreturn]] void RefuseProgramFile(const std::wstring& path) {
    throw Refusal(kWrongProgramFile, L"The program file " + path +
                                         L" is none to upgrade or downgrade: its name must end in .exe, and not in "
                                         L"_old.exe as a backup's does. Nothing was changed.");
}

// A program's file name: its name without ".exe", refused when it is none or a backup's.
std::wstring ProgramNameOf(const std::wstring& folder, const std::wstring& programFile) {
    const auto programName = ProgramName(programFile);
    // Tool_old.exe ends in .exe too, so a backup needs its own test; without it one could be taken
    // for the program.
    if (!programName || IsBackupName(programFile)) RefuseProgramFile(folder + programFile);
    return *programName;
}

std::string Sha256Of(const std::wstring& path) {
    // Another program's hold on the file becomes an in-use refusal, which may be tried again
    // later; other failures to open pass through unchanged.
    FileReader file = OpenUnlessInUse(path, [&] { return FileReader(path); });
    return Sha256OfFile(file);
}

}  // namespace

std::wstring NotThisProgram(const std::wstring& programName, const std::wstring& baseName) {
    return L"You cannot upgrade with selected file. Please select\r\nanother file and try again. " + programName +
           L".exe" + L" <> " + baseName + L".exe";
}

UpgradeFileChoice ChooseUpgradeFile(const std::wstring& folder, const std::wstring& name) {
    const std::wstring file = NameOnDisk(L"upgrade file", folder, name);
    const auto baseName = UpgradeBaseName(file);
    if (!baseName)
        throw Refusal(kWrongUpgradeFile, L"The upgrade file " + folder + file +
                                             L" is none: its name must end in .zup, and begin with the program's name, "
                                             L"its spaces written as _ (Tool_X(2.0).zup for Tool X.exe). Nothing was "
                                             L"changed.");
    // Comes after the name rules, so a file with a wrong name is refused for its name, whatever it
    // holds.
    CheckUpgradeFile(folder + file);
    return {file, *baseName};
}

ProgramChoice ChooseProgramToUpgrade(const std::wstring& upgradeFile, const std::wstring& baseName,
                                     const std::wstring& folder, const std::wstring& name, bool otherPublisher) {
    const std::wstring file = NameOnDisk(L"program file", folder, name);
    const std::wstring programName = ProgramNameOf(folder, file);
    // Case is ignored here: an upgrade for Tool X fits a program spelled tool x.exe.
    if (!EqualsNoCase(programName, baseName))
        throw Refusal(NotThisProgram(programName, baseName), L"The upgrade file " + upgradeFile + L" is for " +
                                                                 baseName + L".exe, not for " + folder + file +
                                                                 L". Nothing was changed.");
    CheckProcessor(upgradeFile, folder + file);
    CheckSigners(upgradeFile, folder + file, file, otherPublisher);
    // The program keeps its own spelling: in a case-sensitive folder it is the only one that names it.
    return {file, ProgramFileOf(programName), programName};
}

ProgramChoice ChooseProgramToDowngrade(const std::wstring& folder, const std::wstring& name,
                                       const std::string& expectedSha256) {
    const std::wstring file = NameOnDisk(L"program file", folder, name);
    const std::wstring programName = ProgramNameOf(folder, file);
    // The build asked for is there already, whether a backup is left or not: a second run of the
    // same rollback changes nothing.
    if (!expectedSha256.empty() && Sha256Of(folder + file) == expectedSha256)
        throw Refusal(folder + file + L" is already the build with SHA-256 " + FromUtf8(expectedSha256) +
                          L". Nothing was changed.",
                      Refusal::Kind::AlreadyDone);
    const std::wstring backup = BackupName(programName);
    // Looked for first, so that a missing backup gets its own words before CheckBackup compares it
    // with the program.
    if (!modNoCase::FileExistsIn(folder, backup))
        throw Refusal(kNoBackup, L"There is no backup " + folder + backup + L" to put back: " + folder + file +
                                     L" cannot be downgraded. Nothing was changed.");
    CheckBackup(folder + backup, folder + file);
    // Both names are the chosen file: a downgrade keeps the clicked name, where an upgrade settles
    // on the base name plus .exe.
    return {file, file, programName};
}

Request SelectUpgrade(const std::wstring& upgradePath, const std::wstring& programPath, bool otherPublisher) {
    const UpgradeFileChoice upgrade = ChooseUpgradeFile(FolderOf(upgradePath), NameOf(upgradePath));
    const std::wstring folder = FolderOf(programPath);
    const ProgramChoice program = ChooseProgramToUpgrade(FolderOf(upgradePath) + upgrade.file, upgrade.baseName,
                                                         folder, NameOf(programPath), otherPublisher);
    // For Tool.exe.exe the base name is Tool and programFile is Tool.exe, so the job would change
    // a file the command did not name. ChooseProgramToUpgrade only returns both names; a caller
    // that wants this rule has to compare them itself.
    if (program.programFile != program.chosen) RefuseProgramFile(folder + program.chosen);
    // Fields not set below keep their defaults: no user folder, no callbacks, no accepted version,
    // no what-if.
    Request request;
    request.programFolder = folder;
    request.baseName = program.baseName;
    // The folder is taken as given; only the file's own name is respelled as on disk.
    request.upgradeFile = FolderOf(upgradePath) + upgrade.file;
    request.otherPublisher = otherPublisher;
    return request;
}

Request SelectDowngrade(const std::wstring& programPath, const std::string& expectedSha256) {
    const std::wstring folder = FolderOf(programPath);
    const ProgramChoice program = ChooseProgramToDowngrade(folder, NameOf(programPath), expectedSha256);
    Request request;
    // Passed on so that the backup put back can be held to the same digest; the check above only
    // told whether the program is that build already. Empty accepts any.
    request.expectedSha256 = expectedSha256;
    request.programFolder = folder;
    request.baseName = program.baseName;
    request.clickedName = program.programFile;
    return request;
}

}  // namespace apply
