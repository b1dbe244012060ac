/*
 * Answers the shell's folder lookups from a map of the test's own, which the installed lambda
 * reads through this.
 */
#include "support/shell_folders.h"

namespace testing_support {

ShellFolders::ShellFolders(std::map<int, std::wstring> folders)
    : folders_(std::move(folders)), replacement_(platform::SpecialFolderSeam().Replace([this](int id) {
          const auto found = folders_.find(id);
          return found == folders_.end() ? std::wstring() : found->second;
      })) {}

}  // namespace testing_support
