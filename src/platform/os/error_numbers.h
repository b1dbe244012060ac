// The system's error numbers that code above the platform names, without the system's headers, so
// that it builds for any platform.
#pragma once

namespace platform {

inline constexpr unsigned long kFileNotFound = 2;        // ERROR_FILE_NOT_FOUND
inline constexpr unsigned long kPathNotFound = 3;        // ERROR_PATH_NOT_FOUND
inline constexpr unsigned long kAccessDenied = 5;        // ERROR_ACCESS_DENIED
inline constexpr unsigned long kNoMoreFiles = 18;        // ERROR_NO_MORE_FILES
inline constexpr unsigned long kNotReady = 21;           // ERROR_NOT_READY
inline constexpr unsigned long kSharingViolation = 32;   // ERROR_SHARING_VIOLATION
inline constexpr unsigned long kLockViolation = 33;      // ERROR_LOCK_VIOLATION
inline constexpr unsigned long kNetNameDeleted = 64;     // ERROR_NETNAME_DELETED
inline constexpr unsigned long kFileExists = 80;         // ERROR_FILE_EXISTS
inline constexpr unsigned long kDiskFull = 112;          // ERROR_DISK_FULL
inline constexpr unsigned long kInvalidName = 123;       // ERROR_INVALID_NAME
inline constexpr unsigned long kDirectoryNotEmpty = 145; // ERROR_DIR_NOT_EMPTY
inline constexpr unsigned long kAlreadyExists = 183;     // ERROR_ALREADY_EXISTS
inline constexpr unsigned long kBadFileType = 222;       // ERROR_BAD_FILE_TYPE
inline constexpr unsigned long kFileTooLarge = 223;      // ERROR_FILE_TOO_LARGE
inline constexpr unsigned long kFileInvalid = 1006;      // ERROR_FILE_INVALID
inline constexpr unsigned long kCancelled = 1223;        // ERROR_CANCELLED

}  // namespace platform
