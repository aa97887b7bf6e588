#pragma once
// Saving a file whole: a save either replaces the file with all of its new
// bytes or fails and leaves the old file byte for byte as it was.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace plat {

// Replaces the file at path with bytes. The bytes go to a temporary file
// ".<name>.tmp-XXXXXX" beside the file, are synced, and the temporary file
// is renamed over the file; the folder is synced after the rename. A link is
// followed and the file it names is replaced; an existing file keeps its
// permission bits. Temporary files of that pattern older than a minute, left
// by saves that were killed, are removed first.
//
// Every failure raises EFCreateError "Cannot create file "<path>". <reason>",
// with the system's reason ("No space left on device", ...) and the path
// absolute, in native separators. A file that may not be written fails with
// the reason "Permission denied", a folder that takes no temporary file with
// a reason that names the folder; in both cases nothing is written.
void WriteFileWhole(const QString &path, const QByteArray &bytes);

// The system calls WriteFileWhole makes, so that tests can make one of them
// fail. The defaults are the system's own; a test that replaces one puts the
// old one back before it ends.
struct FileCalls {
    int (*open)(const char *path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void *buffer, size_t count);
    int (*fchmod)(int fd, mode_t mode);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char *from, const char *to);
};
FileCalls &fileCalls();

} // namespace plat
