/*
 * Decides whether one program file may take another's place, by comparing the processor, version,
 * signer and bytes read from each. The checks that take paths open the files afresh on each call,
 * so their answer holds for that moment; those that take readers work on files the caller keeps
 * open. CheckUpgrade gathers what it read into a Checked, which the version checks and then
 * CheckStagedCopy take as the measure, so it has to run before them. Nothing here writes to disk.
 */
#include "apply/rules/checks.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "apply/rules/refusal.h"

namespace apply {
namespace {

using platform::FileReader;
using platform::Publisher;

int Compare(const platform::Version& a, const platform::Version& b) {
    const int left[] = {a.major, a.minor, a.revision, a.build};
    const int right[] = {b.major, b.minor, b.revision, b.build};
    if (std::equal(std::begin(left), std::end(left), std::begin(right))) return 0;
    return std::lexicographical_compare(std::begin(left), std::end(left), std::begin(right), std::end(right)) ? -1 : 1;
}

// Two files without a version count as the same, one with and one without do not. The has_value
// test comes first, so that b is read only when both hold a version.
bool SameVersion(const std::optional<platform::Version>& a, const std::optional<platform::Version>& b) {
    return a.has_value() == b.has_value() && (!a || Compare(*a, *b) == 0);
}

// The file at path, read for a check; another program's hold on it is in use.
std::optional<ProgramImage> ImageAt(const std::wstring& path) {
    FileReader file = OpenUnlessInUse(path, [&] { return FileReader(path); });
    return ReadProgramImage(file);
}

// A file that is no whole program has no signer either, so a damaged installed program is treated
// like an unsigned one.
std::optional<Publisher> SignerOfImage(const std::optional<ProgramImage>& image, const std::wstring& path) {
    return image ? platform::SignerOf(image->signature, path) : std::nullopt;
}

std::wstring NotSigned(const std::wstring& programFile, const Publisher& publisher) {
    return L"The upgrade file is not signed, but " + programFile + L" is signed by " + publisher.Name() +
           L". Nothing was changed.";
}

void CheckSameSigner(const std::optional<Publisher>& upgrade, const std::optional<Publisher>& installed,
                     const std::wstring& programFile, bool otherPublisher) {
    if (!installed) return;
    // Tested before otherPublisher, which therefore excuses a different signature but not a
    // missing one. It also makes sure there is a signer for the next line to read.
    if (!upgrade) throw Refusal(NotSigned(programFile, *installed));
    if (*upgrade == *installed || otherPublisher) return;
    throw Refusal(L"The upgrade file is signed by " + upgrade->Name() + L", but " + programFile + L" is signed by " +
                  installed->Name() + L". Nothing was changed.");
}

// Has to throw: CheckUpgrade reads through its image right after calling this.
void RefuseDamaged() {
    throw Refusal(L"The upgrade file is damaged or incomplete: it is not a whole Windows program. Nothing was "
                  L"changed.");
}

void RefuseOtherProcessor() {
    throw Refusal(L"The upgrade file is built for another kind of processor than the installed program. "
                  L"Nothing was changed.");
}

// Whether the two files hold the same bytes; the first difference ends the comparison.
bool SameBytes(FileReader& a, FileReader& b) {
    // Different sizes settle it without reading anything.
    if (a.Size() != b.Size()) return false;
    const size_t chunk = 1 << 20;
    std::vector<unsigned char> left(chunk), right(chunk);
    // Goes through the files 1 MiB at a time: a file of 2.5 MiB takes three passes, the last with
    // half a MiB. Two empty files take none and are the same.
    for (unsigned long long at = 0; at < a.Size(); at += chunk) {
        const size_t read = a.ReadAt(at, left.data(), chunk);
        // A different count from b is a difference in itself. Only the bytes read in this pass are
        // compared, as the rest of each buffer can still hold the pass before.
        if (b.ReadAt(at, right.data(), chunk) != read || std::memcmp(left.data(), right.data(), read) != 0) return false;
        if (read < chunk) break;
    }
    return true;
}

}  // namespace

std::wstring VersionText(const platform::Version& v) {
    return std::to_wstring(v.major) + L"." + std::to_wstring(v.minor) + L"." + std::to_wstring(v.revision) + L"." +
           std::to_wstring(v.build);
}

std::optional<unsigned short> ProgramMachine(const std::wstring& path) {
    const auto image = ImageAt(path);
    return image ? std::optional<unsigned short>(image->machine) : std::nullopt;
}

void CheckUpgradeFile(const std::wstring& upgradeFile) {
    if (!ImageAt(upgradeFile)) RefuseDamaged();
}

void CheckProcessor(const std::wstring& upgradeFile, const std::wstring& program) {
    const auto installed = ProgramMachine(program);
    // An upgrade that is no whole program has no processor, which also differs from the installed
    // one, so it is refused here in the words for another processor. CheckUpgradeFile has the
    // words for a damaged file.
    if (installed && ProgramMachine(upgradeFile) != installed) RefuseOtherProcessor();
}

void CheckBackup(const std::wstring& backup, const std::wstring& program) {
    FileReader backupFile = OpenUnlessInUse(backup, [&] { return FileReader(backup); });
    FileReader programFile = OpenUnlessInUse(program, [&] { return FileReader(program); });
    CheckBackup(backupFile, programFile);
}

void CheckBackup(FileReader& backup, FileReader& program) {
    const auto image = ReadProgramImage(backup);
    if (!image)
        throw Refusal(L"The backup " + backup.Path() +
                      L" is damaged or incomplete: it is not a whole Windows program. Nothing was changed.");
    const auto installed = ReadProgramImage(program);
    if (installed && image->machine != installed->machine)
        throw Refusal(L"The backup " + backup.Path() +
                      L" is built for another kind of processor than the installed program. Nothing was changed.");
}

void CheckSigners(const std::wstring& upgradeFile, const std::wstring& program, const std::wstring& programFile,
                  bool otherPublisher) {
    // The installed program comes first: when it has no signer the upgrade is not even opened, so
    // this check says nothing about whether the upgrade can be read.
    const auto installed = SignerOfImage(ImageAt(program), program);
    if (!installed) return;
    CheckSameSigner(SignerOfImage(ImageAt(upgradeFile), upgradeFile), installed, programFile, otherPublisher);
}

Checked CheckUpgrade(FileReader& upgrade, FileReader& program, const std::wstring& programFile, bool otherPublisher) {
    const auto image = ReadProgramImage(upgrade);
    if (!image) RefuseDamaged();
    // Filled in the order of Checked's fields. The installed signer is left empty until the next
    // line, because it is found from the installed image stored here.
    Checked checked{*image, platform::SignerOf(image->signature, upgrade.Path()), ReadProgramImage(program), {}};
    checked.installedSigner = SignerOfImage(checked.installed, program.Path());
    if (checked.installed && checked.installed->machine != image->machine) RefuseOtherProcessor();
    CheckSameSigner(checked.upgradeSigner, checked.installedSigner, programFile, otherPublisher);
    // Last, because it may read both files to the end, and because AlreadyDone can count as
    // success: it is given only to an upgrade that passed the other checks.
    if (SameBytes(upgrade, program))
        throw Refusal(programFile + L" is already this upgrade. Nothing was changed, and its backup was kept.",
                      Refusal::Kind::AlreadyDone);
    return checked;
}

void CheckAcceptedVersion(const Checked& checked, const platform::Version& accepted) {
    const auto& version = checked.upgrade.version;
    // An upgrade without a version matches no accepted version and is refused.
    if (version && Compare(*version, accepted) == 0) return;
    throw Refusal(L"The upgrade file is " + (version ? L"version " + VersionText(*version) : std::wstring(L"of no version")) +
                  L", not version " + VersionText(accepted) + L", which was accepted. Nothing was changed.");
}

std::optional<std::wstring> OlderVersionQuestion(const Checked& checked, const std::wstring& programFile) {
    const auto& upgrade = checked.upgrade.version;
    const auto installed = checked.installed ? checked.installed->version : std::nullopt;
    if (!upgrade || !installed || Compare(*upgrade, *installed) >= 0) return std::nullopt;
    return L"The upgrade file is version " + VersionText(*upgrade) + L", older than the installed " + programFile +
           L", version " + VersionText(*installed) + L". Replace it anyway?";
}

// These refusals leave out "Nothing was changed": the job being repaired has already moved the
// program to the backup's name.
void CheckRepairCopy(FileReader& copy, FileReader& replaced, const std::wstring& programFile) {
    const auto image = ReadProgramImage(copy);
    if (!image)
        throw Refusal(L"The copy of the upgrade is damaged or incomplete: it is not a whole Windows program.");
    const auto installed = ReadProgramImage(replaced);
    if (installed && installed->machine != image->machine)
        throw Refusal(L"The copy of the upgrade is built for another kind of processor than " + programFile + L".");
    const auto installedSigner = SignerOfImage(installed, replaced.Path());
    // Nothing to hold the copy to when the replaced program has no signer: the copy's own
    // signature is then neither compared nor verified.
    if (!installedSigner) return;
    const auto signer = platform::SignerOf(image->signature, copy.Path());
    if (!signer)
        throw Refusal(L"The copy of the upgrade is not signed, but " + programFile + L" is signed by " +
                      installedSigner->Name() + L".");
    // Unlike CheckSameSigner, this has no otherPublisher to let a different publisher through.
    if (!(*signer == *installedSigner))
        throw Refusal(L"The copy of the upgrade is signed by " + signer->Name() + L", but " + programFile +
                      L" is signed by " + installedSigner->Name() + L".");
    // Equal signers only mean equal names in the signatures. This ties the signature to the copy's
    // contents, and any result but Valid refuses.
    const platform::SignatureCheck check = platform::VerifySignature(copy);
    if (check.result != platform::SignatureCheck::Result::Valid)
        throw Refusal(L"The signature of the copy of the upgrade could not be verified" +
                      (check.reason.empty() ? std::wstring() : L": " + check.reason) + L".");
}

std::optional<Publisher> CheckStagedCopy(FileReader& staged, FileReader& program, const Checked& checked,
                                         const std::wstring& upgradeFile) {
    using Result = platform::SignatureCheck::Result;
    const auto image = ReadProgramImage(staged);
    const auto signer = image ? platform::SignerOf(image->signature, staged.Path()) : std::nullopt;
    // The order matters: the image is tested before it is read through, and the comparison of
    // whole files comes last. Two missing signers are equal, so an unsigned upgrade passes this
    // step.
    if (!image || image->machine != checked.upgrade.machine || !SameVersion(image->version, checked.upgrade.version) ||
        !(signer == checked.upgradeSigner) || SameBytes(staged, program))
        throw Refusal(L"The upgrade file " + upgradeFile + L" changed while it was being installed. Nothing was changed.");
    // For a program without a signer the copy's signature is not verified; its signer, if it has
    // one, is still handed back.
    if (!checked.installedSigner) return signer;
    // Once per job: the verification reads the whole copy.
    const platform::SignatureCheck check = platform::VerifySignature(staged);
    // Valid and Changed leave the function here. The other results go on to the refusal below, so
    // a signature that could not be checked never passes as a valid one.
    switch (check.result) {
    case Result::Valid:
        return signer;
    case Result::Changed:
        throw Refusal(L"The upgrade file's signature does not match its contents: it was changed after it was "
                      L"signed. Nothing was changed.");
    case Result::None:
        // The copy carries a signature, read above, that the system found none of: one it cannot
        // read (Wine's past 2 GiB), which is no unsigned upgrade.
    case Result::Unchecked:
        break;
    }
    throw Refusal(L"The upgrade file's signature could not be checked: " + check.reason + L". Nothing was changed.");
}

}  // namespace apply
