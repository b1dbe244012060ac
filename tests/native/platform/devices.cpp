// What the in-memory disk answers for links, locks, copies, signatures and holders.
#include <algorithm>

#include "memory_disk.h"
#include "platform/os/clock.h"
#include "platform/os/copy.h"
#include "platform/os/error_numbers.h"
#include "platform/os/file_changes.h"
#include "platform/os/file_holders.h"
#include "platform/os/links.h"
#include "platform/os/paths.h"
#include "platform/os/patience.h"
#include "platform/os/program_lock.h"
#include "platform/os/shell.h"
#include "platform/os/signature.h"

namespace platform {

// --- links: the disk has none of its own; the words are the real ones.

LinkFound::LinkFound(const std::wstring& path, const std::wstring& target)
    : Failure(1921, L"Open", path, target, path + L" is a link to " + (target.empty() ? L"another file" : target) + L"."),
      leadsTo_(target.empty() ? L"another file" : target) {}

// --- the lock: another job on the same program is another holder of it in this process.

ProgramLock::ProgramLock(const std::wstring& folder, std::wstring lockName) : folder_(folder), name_(std::move(lockName)) {}

bool ProgramLock::Acquire(unsigned long milliseconds) {
    const unsigned long long started = TickCount();
    for (;;) {
        if (!held_) held_ = folder_.TryLock(name_);
        if (held_) return true;
        const unsigned long long waited = TickCount() - started;
        if (waited >= milliseconds) return false;
        PauseSeam()(static_cast<unsigned long>(std::min<unsigned long long>(100, milliseconds - waited)));
    }
}

// --- copies, announced as the real copy announces them, a block of 4 MiB at a time

void CheckRoomFor(const FileReader&, const std::wstring&) {}

void CopyFileFlushed(const FileReader& from, const HeldFile& to, const CopyProgress& progress, const CopyBlocks& blocks,
                     const AfterWriting& after) {
    constexpr size_t kBlock = 4 << 20;
    const auto* source = static_cast<const memory_disk::Node*>(from.Handle());
    auto* target = static_cast<memory_disk::Node*>(to.Handle());
    const unsigned long long total = from.Size();
    for (size_t done = 0; done < total;) {
        std::string block;
        {
            std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
            block = source->content.substr(done, kBlock);
        }
        BeforeChange({FileChange::Kind::Write, to.Path()});
        {
            std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
            target->content += block;
        }
        if (blocks) blocks(block.data(), block.size());
        done += block.size();
        if (progress) progress(done, total);
    }
    if (after.work) after.work();
    BeforeChange({FileChange::Kind::Flush, to.Path()});
    BeforeChange({FileChange::Kind::Attributes, to.Path()});
    BeforeChange({FileChange::Kind::Attributes, to.Path()});
}

// --- signatures: nothing on this disk is signed

std::wstring Publisher::Name() const {
    if (commonName.empty()) return organisation;
    if (organisation.empty() || organisation == commonName) return commonName;
    return commonName + L" (" + organisation + L")";
}

std::optional<Publisher> SignerOf(const std::vector<unsigned char>&, const std::wstring&) { return std::nullopt; }

SignatureCheck VerifySignature(const FileReader&) { return {SignatureCheck::Result::None, {}}; }

// --- holders: no other program runs here

std::vector<FileHolder> HoldersOf(const std::wstring&) { return {}; }

}  // namespace platform

namespace platform {

// --- the special folders, which tests replace as on Windows; the user's folder of the utility

Seam<std::wstring(int)>& SpecialFolderSeam() {
    static Seam<std::wstring(int)> seam(
        [](int id) { return id == kLocalAppDataFolder ? std::wstring(L"C:\\users\\test\\AppData\\Local") : std::wstring(); });
    return seam;
}

std::wstring SpecialFolderPath(int id) { return SpecialFolderSeam()(id); }

std::wstring UserDataFolder() { return SpecialFolderPath(kLocalAppDataFolder) + L"\\Brevlo Upgrade Manager\\"; }

}  // namespace platform
