#pragma once
// What the writers of an options store share inside framework_core:
// WriteOption and the options window's saves (OptionsCopy).
#include "platform/core/FileLock.h"

#include <QString>

namespace fw {

// The exclusive lock of the store, on ".<name>.lock" beside its real file
// (links followed), so that every name of one store shares it; made with the
// store's permission bits and waited for OptionsLockWait(). One that cannot
// be had so long raises EFCreateError "Cannot create file "<store>". Could
// not take the lock "<lock file>" within <n> seconds; nothing was written."
plat::FileLock LockStore(const QString &fileName);

// The file that SaveDataSetXml writes for this name: a blank name stands
// for the running program file without its extension (EFCreateError where
// that would be the program itself).
QString SaveTarget(const QString &fileName);

} // namespace fw
