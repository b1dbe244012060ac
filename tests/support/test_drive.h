// A drive letter of the test's own over a folder, which the test takes away and gives back as a
// user unplugs a drive or a share goes away.
#pragma once

#include <string>

namespace testing_support {

class TestDrive {
public:
    // letter: a drive letter nothing else uses; folder: what it shows, ending in "\".
    TestDrive(wchar_t letter, std::wstring folder);
    ~TestDrive();
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    // False when this system cannot map a drive for the test.
    bool Map();
    bool Unmap();
    // "U:\"
    std::wstring Root() const;

private:
    wchar_t letter_;
    std::wstring folder_;
};

}  // namespace testing_support
