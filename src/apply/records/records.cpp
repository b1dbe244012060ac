/*
 * Opens the user's folder of records, and reads, classifies and removes single records by name,
 * with links kept apart from other failures throughout. ReadRecord asks WhatIsAt when a read
 * fails, to tell a thing that is no record from a plain file that cannot be read just now.
 */
#include "apply/records/records.h"

#include "apply/rules/refusal.h"
#include "platform/os/error_numbers.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"

namespace apply {

using namespace platform;

std::optional<HeldFolder> OpenRecords(const std::wstring& userFolder, bool make) {
    if (make) return HeldFolder::MakeItself(userFolder);
    if (IsFolder(userFolder)) return HeldFolder::Itself(WithTrailingSlash(userFolder));
    // Not there yet: the folder it will be made in is no link either.
    for (std::wstring above = FolderOf(WithoutTrailingSlash(userFolder)); above.size() > 3;
         above = FolderOf(WithoutTrailingSlash(above)))
        if (IsFolder(above)) {
            // Called only for the LinkFound it may throw; the opened folder is dropped. The
            // nearest folder that exists is enough, since its own way is checked with it. The loop
            // ends at a drive's root, as "C:\" has three characters.
            HeldFolder::Itself(above);
            break;
        }
    return std::nullopt;
}

std::wstring RecordsThroughLink(const LinkFound& link) {
    return WithoutTrailingSlash(link.Path()) + L" is a link to " + WithoutTrailingSlash(link.LeadsTo()) +
           L". Brevlo Upgrade Manager does not keep its records through links. Nothing was changed.";
}

void RefuseRecordsThroughLinks(const std::wstring& userFolder) {
    try {
        // make is false, so the check creates no folder, and its result is not needed.
        OpenRecords(userFolder, false);
    } catch (const LinkFound& link) {
        throw Refusal(RecordsThroughLink(link));
    } catch (const Failure&) {
        // A folder that cannot be looked into keeps no job back: its records are not written,
        // and the history says so.
    }
}

// text is set only when Record is returned.
Found ReadRecord(const HeldFolder& folder, const std::wstring& name, std::string& text) {
    try {
        const auto read = folder.ReadSmall(name, kLargestRecord);
        if (!read) return Found::Nothing;
        text = *read;
        return Found::Record;
    } catch (const LinkFound&) {
        return Found::Damaged;
    } catch (const Failure& failure) {
        // The two error numbers settle it without another look. Otherwise a plain file, or
        // nothing, at the name passes the failure on, so a record that is merely in use is not
        // called damaged. WhatIsAt may also throw a failure of its own.
        if (failure.Number() == platform::kFileTooLarge || failure.Number() == platform::kBadFileType ||
            WhatIsAt(folder, name) == AtName::Other)
            return Found::Damaged;
        throw;
    }
}

AtName WhatIsAt(const HeldFolder& folder, const std::wstring& name) {
    // What cannot be opened as a file, yet is listed, is none: a link that leads nowhere, a pipe.
    const auto listed = [&] {
        try {
            return Lookup(folder.PathOf(name)).has_value();
        } catch (const Failure&) {
            // A failed lookup counts as something there, so the doubt gives Other rather than
            // Nothing.
            return true;
        }
    };
    try {
        const auto attributes = folder.Attributes(name);
        if (!attributes) return listed() ? AtName::Other : AtName::Nothing;
        return *attributes & kDirectory ? AtName::Other : AtName::File;
    } catch (const LinkFound&) {
        return AtName::Other;
    } catch (const Failure&) {
        // With nothing listed at the name, the failure is not about what lies there, so the caller
        // gets it.
        if (!listed()) throw;
        return AtName::Other;
    }
}

bool RemoveRecord(const HeldFolder& folder, const std::wstring& name) {
    try {
        const auto attributes = folder.Attributes(name);
        // A record already missing counts as removed.
        if (!attributes) return true;
        if (*attributes & kDirectory)
            folder.DeleteFolder(name);
        else
            folder.Delete(name);
        // Windows can keep a deleted file's name until its last handle is closed, so the name is
        // looked up again.
        return !folder.Has(name);
    } catch (const LinkFound&) {
        try {
            return folder.RemoveLink(name);
        } catch (const Failure&) {
            return false;
        }
    } catch (const Failure&) {
        return false;
    }
}

}  // namespace apply
