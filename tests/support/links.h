// Links as a user's program plants them: under Wine, made by the host's own ln, since Wine's
// CreateSymbolicLinkW makes nothing. Each that is still a link is removed, as a link alone, when it
// goes.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class Links {
public:
    Links() = default;
    ~Links();
    Links(const Links&) = delete;
    Links& operator=(const Links&) = delete;

    // A symbolic link at link to target, a Windows path that need not exist; false where none
    // can be made.
    bool To(const std::wstring& link, const std::wstring& target);
    // The same to a path of the host: a device ("/dev/zero").
    bool ToHost(const std::wstring& link, const std::string& hostTarget);
    // A second name of an existing file.
    bool Hard(const std::wstring& link, const std::wstring& file);
    // Removes every link made so far that is still one: what took a link's name stays.
    void RemoveAll();

private:
    bool Make(const std::wstring& link, const std::string& hostTarget, bool hard);
    std::vector<std::string> made_;
};

}  // namespace testing_support
