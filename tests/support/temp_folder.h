// A folder of the test's own under the Wine prefix's temporary folder, removed afterwards.
#pragma once

#include <string>

namespace testing_support {

class TempFolder {
public:
    TempFolder();
    // A folder at an exact place (such as one under C:\Program Files), made now and removed afterwards.
    explicit TempFolder(const std::wstring& exactPath);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Ends in "\".
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + name; }

    // Names are relative to the folder; folders on the way are made.
    void Write(const std::wstring& name, const std::string& content = "content") const;
    std::wstring MakeFolder(const std::wstring& name) const;

private:
    std::wstring path_;
};

void WriteContent(const std::wstring& path, const std::string& content);
std::string ReadContent(const std::wstring& path);
bool Exists(const std::wstring& path);
void SetAttributes(const std::wstring& path, unsigned attributes);
// Removes a folder and everything in it, read-only and hidden files included.
void RemoveTree(const std::wstring& path);

}  // namespace testing_support
