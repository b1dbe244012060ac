#include "support/journals.h"

#include "apply/sha256.h"
#include "support/temp_folder.h"

namespace testing_support {

void WriteJournal(const apply::JournalRecord& record, const std::wstring& userFolder) {
    apply::Journal(record.folder, record.program, userFolder).Write(record);
}

std::string Forged(const std::string& header, const std::string& lines) {
    const std::string text = header + "\n" + lines;
    return text + "check=" + apply::Sha256Of(text) + "\n";
}

bool JournalLeft(const std::wstring& folder, const std::wstring& programFile, const std::wstring& userFolder) {
    return Exists(folder + apply::JournalName(programFile)) || !apply::PointerFiles(userFolder).empty();
}

}  // namespace testing_support
